/*
 * Fills in the stage number on the menu and joint panels and runs the end of a stage on the clear
 * panel. The stage comes from the current GameManager at each call, so nothing here caches it.
 * ClearShow and ClearHide_A are sequences that start tweens and then wait out their length, while
 * StageSave and ServerSend record the result locally and remotely.
 */
#include "core/ui_panels.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "core/game_manager.h"
#include "engine/debug.h"
#include "engine/engine.h"
#include "persistence/save_keys.h"

namespace qm {

namespace {
// Gives -1 when there is no current controller; StageSave relies on this to refuse a save.
int CurrentStage() {
  const GameManager* gm = GameManager::Current();
  return gm ? gm->stage_num : -1;
}

// An object may carry several tweens, so the kind decides; the first match wins.
Tween* TweenOf(Object* o, TweenKind kind) {
  if (!o) return nullptr;
  for (const auto& c : o->components())
    if (auto* t = dynamic_cast<Tween*>(c.get()); t && t->kind() == kind) return t;
  return nullptr;
}

// A Sprite is preferred to a Label. An object with neither takes only the alpha, and the colour's
// other channels are dropped.
void SetColor(Object* o, Color c) {
  if (!o) return;
  if (auto* s = o->Get<Sprite>())
    s->color = c;
  else if (auto* l = o->Get<Label>())
    l->color = c;
  else
    o->alpha = c.a;
}

std::mt19937& Rng() {
  static std::mt19937 rng{std::random_device{}()};
  return rng;
}
}  // namespace

// Only the last two digits survive: 7 gives "07" and 112 gives "12".
std::string TwoDigitStage(int n) {
  const int v = n < 0 ? -n : n;
  return fmt::format("{}{}", (v / 10) % 10, v % 10);
}

// --- menu and joint panel ---

void UI_Menu::Bind(UI_Menu& self, Binder& b) {
  b.Ref("obj", self.obj);
  b.Ref("close", self.close);
  b.Ref("st_num_01", self.st_num_01);
}

void UI_Menu::Init() {
  if (st_num_01) st_num_01->text = TwoDigitStage(CurrentStage());
}

void UI_Menu::MenuChange(bool enable) {
  if (obj) obj->SetActive(enable);
}

void UI_Joint::Bind(UI_Joint& self, Binder& b) {
  b.Ref("obj", self.obj);
  b.Ref("st_num_01", self.st_num_01);
}

void UI_Joint::Init() {
  if (st_num_01) st_num_01->text = TwoDigitStage(CurrentStage());
}

// --- clear panel ---

void UI_Clear::Bind(UI_Clear& self, Binder& b) {
  b.Ref("obj", self.obj);
  b.Ref("bases", self.bases);
  b.Ref("btn_clear", self.btn_clear);
  b.Ref("prompt", self.prompt);
}

void UI_Clear::Init() {
  SetColor(bases, Color{0, 0, 0, 0});
  SetColor(btn_clear, Color{1, 1, 1, 0});
  if (prompt) prompt->SetActive(false);
}

Seq UI_Clear::ClearShow(float /*time*/) {
  if (obj) obj->SetActive(true);
  Tween* bg = TweenOf(bases, TweenKind::Alpha);
  if (bg) bg->PlayForward();
  engine().platform().audio->Play("stage_clear");
  // The background tween's length times both steps; without that tween both waits are 0.
  const double pace = bg ? bg->duration : 0;
  co_await Wait{pace};
  TapArea2D* tap = btn_clear ? btn_clear->Get<TapArea2D>() : nullptr;
  // Taps stay off until the second wait ends, so the button cannot be pressed while it is still
  // fading in.
  if (tap) tap->enabled = false;
  if (btn_clear) {
    btn_clear->SetActive(true);
    // The button's alpha tween brings it in as it is shown.
    if (Tween* fade = TweenOf(btn_clear, TweenKind::Alpha)) fade->PlayForward();
  }
  co_await Wait{pace};
  if (tap) tap->enabled = true;
  if (prompt) prompt->SetActive(true);
}

Seq UI_Clear::ClearHide_A(float time) {
  const PreferenceStore& prefs = *engine().platform().prefs;
  const float lo = keys::Read(prefs, keys::kFadeMin);
  const float hi = keys::Read(prefs, keys::kFadeMax);
  if (time == -1) {
    // The preferences may be stored in either order: 0.5 and 0.2 still give a time from 0.2 to
    // 0.5.
    const float a = std::min(lo, hi), b = std::max(lo, hi);
    // Both ends included.
    std::uniform_real_distribution<float> pick(a, std::nextafter(b, b + 1));
    time = std::clamp(pick(Rng()), a, b);
  }
  last_hide_time_ = time;
  if (prompt) prompt->SetActive(false);
  if (Tween* fade = TweenOf(btn_clear, TweenKind::Alpha)) {
    fade->SetFrom(1.f);
    fade->SetTo(0.f);
    fade->duration = time;
    fade->PlayFromStart(true);
  }
  co_await Wait{time};
  if (obj) obj->SetActive(false);
}

void UI_Clear::StageSave() {
  const int n = CurrentStage();
  if (n < 0) {
    Debug::LogWarning("StageSave outside a stage: nothing saved");
    return;
  }
  PreferenceStore& prefs = *engine().platform().prefs;
  keys::Write(prefs, keys::ClearStage(n), keys::kClearValue);
  keys::Write(prefs, keys::kLastStage, n);
}

// Built on first use, so a reporter set beforehand is kept and the default is never made.
ClearReporter& UI_Clear::reporter() {
  if (!reporter_) reporter_ = std::make_unique<HttpClearReporter>(engine());
  return *reporter_;
}

Seq UI_Clear::ServerSend() {
  FormFields fields;
  fields.emplace_back("clearstage", std::to_string(CurrentStage()));
  co_await reporter().LogToServer(std::move(fields));
  co_await NextFrame{};
}

}  // namespace qm
