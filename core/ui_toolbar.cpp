/*
 * Places the top and bottom bars and switches the button groups on them. Placement goes in two
 * steps: ToolderSetting or RePosition stores four edge offsets, then ApplyAnchors turns them into
 * bar positions. The Change methods each touch one group of buttons or one location display, and
 * ChangeBtnMode decides whether the move or the action group is visible.
 */
#include "core/ui_toolbar.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "core/game_manager.h"
#include "core/town_map.h"
#include "core/ui_fade.h"
#include "engine/debug.h"
#include "engine/engine.h"
#include "engine/object_switches.h"

namespace qm {

namespace {
// Puts a bar's centre midway between its two edges, `edge` being the screen edge (UI y) the
// offsets are measured from.
void Anchor(Object* bar, float edge, int off_top, int off_bottom) {
  // Only y changes; x, z and the bar's size stay. With an edge of -500 and offsets 396 and 140,
  // the centre lands at -500 + 268 = -232.
  if (!bar) return;
  Vec3 p = bar->WorldPosition();
  p.y = edge + (static_cast<float>(off_top) + static_cast<float>(off_bottom)) / 2;
  bar->SetWorldPosition(p);
}
}  // namespace

void UI_Toolbar::Bind(UI_Toolbar& self, Binder& b) {
  b.Ref("obj", self.obj);
  // The name "obj" occurs at the top level and in all four records, so each record reads its
  // entries through the Binder handed to it.
  b.Record<Top>("top", self.top, [](Top& t, Binder& r) {
    r.Ref("obj", t.obj);
    r.Ref("menu", t.menu);
    r.Ref("hint", t.hint);
    r.Ref("location_frame", t.location_frame);
    r.Ref("location_label", t.location_label);
    r.Ref("location_text", t.location_text);
  });
  b.Record<Bottom>("bottom", self.bottom, [](Bottom& t, Binder& r) {
    r.Ref("obj", t.obj);
    r.Ref("text_frame", t.text_frame);
    r.Ref("chara_frame", t.chara_frame);
    r.Ref("item_row", t.item_row);
  });
  b.Record<Move>("move", self.move, [](Move& t, Binder& r) {
    r.Ref("obj", t.obj);
    r.Ref("btn_left", t.btn_left);
    r.Ref("btn_right", t.btn_right);
    r.Ref("btn_center", t.btn_center);
  });
  b.Record<Action>("action", self.action, [](Action& t, Binder& r) {
    r.Ref("obj", t.obj);
    r.Ref("btn_tap", t.btn_tap);
    r.Ref("btn_back", t.btn_back);
    r.Ref("btn_close", t.btn_close);
  });
  b.Field("use_safeArea", self.use_safeArea);
}

std::string UI_Toolbar::Describe() const {
  return fmt::format("top {}/{} bottom {}/{}{}", top_offset_top, top_offset_bottom,
                     bottom_offset_top, bottom_offset_bottom, use_safeArea ? " safe-area" : "");
}

void UI_Toolbar::Init() {
  ToolderSetting();
  Show(top.obj, false);
  Show(bottom.obj, false);
  Show(move.obj, false);
  Show(action.obj, false);
  // The text frame has its own switch besides the bottom bar's, so it needs its own call to be
  // shown again.
  Show(bottom.text_frame, false);
}

// Whole units only, rounded down: 47.6 gives 47. The upper limit of half the int range leaves room
// for subtracting the bar height afterwards.
int UI_Toolbar::SafeAreaInset(float y) {
  // Rounding an infinite or undefined offset down would give the smallest integer, and the
  // bar's offsets (its negation) would overflow: such a device fact counts as no inset.
  if (!std::isfinite(y) || y < 0 || y > static_cast<float>(std::numeric_limits<int>::max() / 2)) {
    Debug::LogWarning(fmt::format("safe area offset {} is not usable; no inset", y));
    return 0;
  }
  return static_cast<int>(std::floor(y));
}

void UI_Toolbar::ToolderSetting() {
  int inset = 0;
  if (use_safeArea) {
    // Without a host there are no device facts, and the inset is 0.
    const float y = engine().platform().host ? engine().platform().host->Facts().safe_area.y : 0;
    Debug::Log(fmt::format("_SafeArea:{}", y));
    inset = SafeAreaInset(y);
  }
  // The inset pushes the top bar down by moving both its offsets equally, so their distance stays
  // kBarHeight. The bottom bar's offsets do not depend on it.
  top_offset_top = -inset;
  top_offset_bottom = -inset - kBarHeight;
  bottom_offset_top = 396;
  bottom_offset_bottom = 140;
  ApplyAnchors();
}

// Puts both bars flush with the screen edges, whatever the safe area; a later ToolderSetting
// overwrites these offsets.
void UI_Toolbar::RePosition() {
  top_offset_top = 0;
  top_offset_bottom = -kBarHeight;
  bottom_offset_top = kBarHeight;
  bottom_offset_bottom = 0;
  ApplyAnchors();
}

void UI_Toolbar::ApplyAnchors() {
  // UI y is 0 at mid-screen, so the edges lie at plus and minus half the reference height. Top
  // offsets are therefore negative and bottom ones positive to stay on screen.
  const float half = engine().reference_screen.y / 2;
  Anchor(top.obj, half, top_offset_top, top_offset_bottom);
  Anchor(bottom.obj, -half, bottom_offset_top, bottom_offset_bottom);
}

// Any other mode leaves both groups as they are.
void UI_Toolbar::ChangeBtnMode(const std::string& mode) {
  if (mode == "action") {
    Show(move.obj, false);
    Show(action.obj, true);
  } else if (mode == "move") {
    Show(move.obj, true);
    Show(action.obj, false);
  }
}

void UI_Toolbar::ChangeBtnAction(const std::string& btn_name) {
  // All three are hidden first, so at most one is left showing; an unknown name leaves none.
  Show(action.btn_tap, false);
  Show(action.btn_back, false);
  Show(action.btn_close, false);
  if (btn_name == "tap")
    Show(action.btn_tap, true);
  else if (btn_name == "back")
    Show(action.btn_back, true);
  else if (btn_name == "close")
    Show(action.btn_close, true);
}

void UI_Toolbar::ChangeBtnMove(int screen_num) {
  const GameManager* gm = GameManager::Current();
  // Outside a stage the number passed is -1.
  const MoveButtonSet set = MoveButtons(screen_num, gm ? gm->stage_num : -1);
  Show(move.btn_left, set.left);
  Show(move.btn_right, set.right);
  Show(move.btn_center, set.center);
}

void UI_Toolbar::ChangeLocationLabel(const std::string& name) {
  if (top.location_label) top.location_label->text = name;
}

void UI_Toolbar::ChangeLocationText(int num) {
  if (top.location_text) top.location_text->ChangeNum(num);
}

// Both references are always written, null when the bar or its fade is missing, so the caller must
// check them. Fades that are found are set to level 0 here.
void UI_Toolbar::TakeBarFades(UI_Fade*& top_fade, UI_Fade*& bottom_fade) const {
  top_fade = top.obj ? top.obj->Get<UI_Fade>() : nullptr;
  bottom_fade = bottom.obj ? bottom.obj->Get<UI_Fade>() : nullptr;
  if (top_fade) top_fade->Init(0);
  if (bottom_fade) bottom_fade->Init(0);
}

}  // namespace qm
