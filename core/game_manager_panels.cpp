// The controller's menu, window-style and hint-window operations.
#include <fmt/format.h>

#include "core/game_manager.h"
#include "core/screen_manager.h"
#include "core/ui_hint.h"
#include "core/ui_manager.h"
#include "core/ui_panels.h"
#include "core/ui_toolbar.h"
#include "core/upscreen_manager.h"
#include "engine/debug.h"
#include "engine/graphics.h"
#include "engine/object_switches.h"

namespace qm {

namespace {
// A null object, or one without a Sprite, is left alone.
void SetSprite(Object* o, const std::string& name) {
  if (!o) return;
  if (auto* s = o->Get<Sprite>()) s->sprite_name = name;
}

// Panels opened over the scene: both blockers up while open; closing lowers the location blocker
// only when no close-up still needs it.
void OpenOverScene(GameManager& gm) {
  if (!gm.ads_limiter) gm.AdsBanner(true);
  if (gm.screen) Show(gm.screen->blocker, true);
  if (gm.up_screen) Show(gm.up_screen->blocker, true);
}
void CloseOverScene(GameManager& gm) {
  if (!gm.ads_limiter) gm.AdsBanner(true);
  if (gm.up_screen) Show(gm.up_screen->blocker, false);
  // An empty now_up means that no close-up is open. If one is, the location behind it must stay
  // blocked after the panel closes.
  const bool upscreen_open = gm.up_screen && !gm.up_screen->now_up.empty();
  if (gm.screen && !upscreen_open) Show(gm.screen->blocker, false);
}
}  // namespace

void GameManager::MenuShow() {
  OpenOverScene(*this);
  if (ui && ui->menu) ui->menu->MenuChange(true);
}

void GameManager::MenuClose() {
  CloseOverScene(*this);
  if (ui && ui->menu) ui->menu->MenuChange(false);
}

// The mode is an index into three separate lists: tap sprites, anchor sprites and colour codes.
// Each is looked up on its own, so a mode missing from one list still applies what the others
// hold.
void GameManager::ChangeWindowMode(int mode) {
  if (!ui || !ui->tool) return;
  // Returns null for a negative mode or one past the end: with three entries, modes 0 to 2 give a
  // pointer and 3 gives null. The pointer leads into the list itself, so the list must not change
  // while it is used.
  const auto at = [mode](const std::vector<std::string>& v) -> const std::string* {
    return mode >= 0 && static_cast<size_t>(mode) < v.size() ? &v[static_cast<size_t>(mode)]
                                                             : nullptr;
  };
  const std::string* tap = at(ui->event_tap);
  const std::string* anchor = at(ui->event_anchor);
  if (!tap || !anchor)
    Debug::LogWarning(fmt::format("ChangeWindowMode: no sprites for mode {}", mode));
  UI_Toolbar& t = *ui->tool;
  if (tap) {
    SetSprite(t.action.btn_tap, *tap);
    SetSprite(t.action.btn_back, *tap);
    SetSprite(t.action.btn_close, *tap);
  }
  if (anchor) SetSprite(t.bottom.text_frame, *anchor);
  if (const std::string* code = at(ui->event_tap_text)) {
    Color c;
    if (!ParseColorCode(*code, &c)) {
      Debug::LogWarning(fmt::format("ChangeWindowMode: \"{}\" is not a colour code", *code));
    } else {
      // Only labels on direct children of the buttons are recoloured. Each keeps its own alpha: a
      // label at 0.5 stays at 0.5 whatever the code says.
      for (Object* b : {t.action.btn_tap, t.action.btn_back, t.action.btn_close})
        if (b)
          for (const auto& child : b->children())
            if (auto* l = child->Get<Label>()) l->color = Color{c.r, c.g, c.b, l->color.a};
    }
  }
}

// The window opens on tab 0 each time, whichever tab was left showing.
void GameManager::HintMenuShow() {
  OpenOverScene(*this);
  if (ui && ui->hint) {
    Show(ui->hint->obj, true);
    ui->hint->TabChange(0);
  }
  ScreenActive(false);
}

void GameManager::HintMenuClose() {
  CloseOverScene(*this);
  if (ui && ui->hint) Show(ui->hint->obj, false);
}

void GameManager::HintTabChange(int tab_num) {
  if (ui && ui->hint) ui->hint->TabChange(tab_num);
}

}  // namespace qm
