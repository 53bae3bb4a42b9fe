// GameManager: moves through the town and the close-ups over it.
#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "core/game_manager.h"
#include "core/screen_manager.h"
#include "core/town_map.h"
#include "core/ui_fade.h"
#include "core/ui_manager.h"
#include "core/ui_toolbar.h"
#include "core/upscreen_manager.h"
#include "engine/debug.h"

namespace qm {

namespace {

// Length of one half of a faded map move. LocationFade waits for the fade in, then 0.1 less than
// this, then the fade out: 0.6 + 0.5 + 0.6 = 1.7 in all.
constexpr float kMapFadeTime = 0.6f;

UI_Toolbar* ToolbarOf(const UIManager* ui) {
  return ui ? ui->tool : nullptr;
}

void ShowBars(UI_Toolbar* tool, bool shown) {
  if (!tool) return;
  if (tool->top.obj) tool->top.obj->SetActive(shown);
  if (tool->bottom.obj) tool->bottom.obj->SetActive(shown);
}

void SetBlocker(Object* blocker, bool shown) {
  if (blocker) blocker->SetActive(shown);
}

// The whole text must be a number: "12" gives 12, while "12a" fails because parsing stops before
// the end. *out may already be written when this returns false, so use it only on true.
bool ParseLocation(const std::string& text, int* out) {
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, *out);
  return ec == std::errc() && p == end && !text.empty();
}

}  // namespace

// A direction word is looked up from the current location through MapTarget, and other text must
// be a location number. With a negative target nothing moves, yet the labels are refreshed and
// LocationEvent still runs.
void GameManager::LocationMove(const std::string& move) {
  if (!screen) {
    Debug::LogWarning("GameManager: LocationMove without a ScreenManager");
    return;
  }
  if (move == "left" || move == "right" || move == "center") {
    const MapMove to = MapTarget(screen->now_screen, move);
    if (to.target >= 0 && to.fade) {
      Run(LocationFade(to.target, kMapFadeTime, true), "LocationFade");
    } else if (to.target >= 0) {
      if (audio().IsPlaying("btn_move")) audio().Stop("btn_move");
      audio().Play("btn_move");
      screen->ScreenMove(to.target);
    }
  } else {
    int n = 0;
    if (ParseLocation(move, &n))
      screen->ScreenMove(n);
    else
      Debug::LogWarningFormat("GameManager: LocationMove '{}' is no direction or location", move);
  }
  // For a faded move this is the location still in view; the fade refreshes again at its end.
  if (UI_Toolbar* tool = ToolbarOf(ui)) {
    tool->ChangeLocationLabel(screen->GetLocationName());
    tool->ChangeBtnMove(screen->now_screen);
  }
  LocationEvent(screen->now_screen);
}

// The location is switched between the fade in and the fade out, with the bars hidden, so the
// change happens behind the cover. Without a cover, plain waits keep the same timing.
Seq GameManager::LocationFade(int move, float time, bool bgm) {
  audio().Stop("btn_move");
  co_await NextFrame{};

  audio().Play("btn_move");
  if (stage_num >= 0 && bgm) {
    audio().StopMusic();
    audio().SetCategoryVolume("BGM", (move == 0 || move == 11) ? 0.5f : 1.0f);
    audio().PlayMusic("stage");
  }
  ShowBars(ToolbarOf(ui), false);
  UI_Fade* cover = ui ? ui->top_fade : nullptr;
  if (cover)
    co_await cover->FadeIn(time, 0);
  else
    co_await Wait{time};

  int moved = move;
  if (screen) {
    screen->ScreenMove(move);
    // Read back from the screen, so LocationEvent gets the location the screen reports and not
    // merely the one asked for.
    moved = screen->now_screen;
  }
  // The clamp keeps a short fade from giving a negative wait: 0.05 - 0.1 becomes 0.
  co_await Wait{std::max(0.0, static_cast<double>(time) - 0.1)};

  if (cover)
    co_await cover->FadeOut(time, 1);
  else
    co_await Wait{time};

  UI_Toolbar* tool = ToolbarOf(ui);
  ShowBars(tool, true);
  if (tool && screen) {
    tool->ChangeLocationLabel(screen->GetLocationName());
    tool->ChangeBtnMove(screen->now_screen);
  }
  LocationEvent(moved);
}

void GameManager::UpscreenShow(const std::string& upscreen_name, const std::string& situation) {
  if (screen) SetBlocker(screen->blocker, true);
  if (UI_Toolbar* tool = ToolbarOf(ui)) {
    tool->ChangeBtnMode("action");
    tool->ChangeBtnAction("back");
  }
  if (up_screen) up_screen->Show(upscreen_name);
  UpscreenSituation(situation);
}

// With a close-up open, only the picture is swapped: blocker and toolbar are already set, and the
// situation's sound is not played.
void GameManager::UpscreenChange(const std::string& upscreen_name, const std::string& situation) {
  if (!up_screen || up_screen->now_up.empty())
    UpscreenShow(upscreen_name, situation);
  else
    up_screen->Change(upscreen_name);
}

void GameManager::UpscreenBack() {
  if (!up_screen || up_screen->prev_up.empty())
    UpscreenClose();
  else
    up_screen->Back();
}

// Reverses UpscreenShow and ends the text as well, since TextClose resets text_pointer. It runs in
// full even when no close-up is open.
void GameManager::UpscreenClose() {
  if (screen) SetBlocker(screen->blocker, false);
  if (UI_Toolbar* tool = ToolbarOf(ui)) {
    tool->ChangeBtnAction("");  // hides tap, back and close
    tool->ChangeBtnMode("move");
  }
  if (up_screen) up_screen->Close();
  TextClose();
}

void GameManager::UpscreenSituation(const std::string& situation) {
  // "item", "soundoff" and anything else open silently.
  if (situation == "upscreen") audio().Play("upscreen");
}

}  // namespace qm
