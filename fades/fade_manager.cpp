/*
 * Runs the cover's fades and the loading indicator as sequences on the fader's own object.
 * LoadLevel starts TransScene, which waits for Darkly to close the cover and request the scene,
 * then for Brightly to open it. The indicator is a separate endless sequence held in loading_, and
 * Brightly stops it before revealing the scene. Both work on the same cover, and a fader without
 * one still goes through its timing and loading.
 */
#include "fades/fade_manager.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/engine.h"
#include "fades/fader_parts.h"
#include "loader/binder.h"

namespace qm {

namespace {

float Clamp01(double v) {
  return static_cast<float>(std::clamp(v, 0.0, 1.0));
}

// t / interval clamped to 0..1; an interval of 0 is over as soon as any time has passed.
float Progress(double t, double interval) {
  if (interval <= 0) return t > 0 ? 1.f : 0.f;
  return Clamp01(t / interval);
}

}  // namespace

void FadeManager::Bind(FadeManager& self, Binder& b) {
  b.Ref("cover", self.cover);
  b.Ref("nowloading", self.nowloading);
  b.Ref("nowloading_label", self.nowloading_label);
  b.Ref("nowloading_dot", self.nowloading_dot);
  // The checks run after Bind has returned, so each one captures its own copy of this local lambda
  // and reads the field through self at that time.
  auto object_of = [](const Component* c) { return c ? &c->owner() : nullptr; };
  RequireUnderFader(b, self, "cover", [&self, object_of] { return object_of(self.cover); });
  RequireUnderFader(b, self, "nowloading",
                    [&self, object_of] { return object_of(self.nowloading); });
  RequireUnderFader(b, self, "nowloading_label",
                    [&self, object_of] { return object_of(self.nowloading_label); });
  RequireUnderFader(b, self, "nowloading_dot",
                    [&self, object_of] { return object_of(self.nowloading_dot); });
}

std::string FadeManager::Describe() const {
  return fmt::format("cover alpha={:.2f}{}", alpha(), loading() ? " loading" : "");
}

void FadeManager::Awake() {
  if (!CheckInstance()) return;
  owner().KeepAcrossScenes();
  // A panel already on the object keeps its own depth.
  if (!owner().Get<UIPanel>()) owner().Add<UIPanel>().depth = kPanelDepth;
}

float FadeManager::alpha() const {
  return cover ? cover->color.a : 0.f;
}

void FadeManager::SetAlpha(float a) {
  if (cover) cover->color.a = a;
}

void FadeManager::ShowCover(float a) {
  if (!cover) return;
  cover->owner().SetActive(true);
  cover->visible = true;
  SetAlpha(a);
}

SequenceHandle FadeManager::LoadLevel(const std::string& scene, float intime, float outtime) {
  return owner().StartSequence(TransScene(scene, intime, outtime), "FadeManager.TransScene");
}

Seq FadeManager::TransScene(std::string scene, float intime, float outtime) {
  co_await Darkly(std::move(scene), intime, nullptr);
  co_await Brightly(outtime);
}

Seq FadeManager::Darkly(std::string scene, float interval, std::function<void()> action) {
  ShowCover(0);
  co_await NextFrame{};
  double t = 0;
  // Time is added before the alpha is set, so 0.4 s frames over a 1 s interval give 0.4, 0.8 and
  // then 1 from the clamp. An interval of 0 still makes one pass.
  while (t <= interval) {
    t += engine().delta_time();
    SetAlpha(Progress(t, interval));
    co_await NextFrame{};
  }
  SetAlpha(1);
  // The front end lets go of the textures before it draws the next frame; the load waits for it.
  engine().ReleaseUnusedAssets();
  co_await NextFrame{};
  // The action runs under the opaque cover and before the load is requested, so it still works
  // with the scene being left.
  if (action) action();
  if (!scene.empty()) engine().LoadScene(scene);
}

Seq FadeManager::Brightly(float interval) {
  // The cover is opaque for a frame before the indicator goes, so stopping the indicator does not
  // uncover the scene.
  ShowCover(1);
  co_await NextFrame{};
  LoadingStop();
  double t = 0;
  while (t <= interval) {
    t += engine().delta_time();
    SetAlpha(1 - Progress(t, interval));
    co_await NextFrame{};
  }
  SetAlpha(0);
  if (cover) cover->owner().SetActive(false);
  co_await NextFrame{};
}

Seq FadeManager::ILoading() {
  ShowCover(1);
  if (nowloading) nowloading->owner().SetActive(true);
  if (nowloading_label) nowloading_label->owner().SetActive(true);
  for (int counter = 1;; ++counter) {
    if ((nowloading || nowloading_label) && nowloading_dot && counter % 5 == 0) {
      nowloading_dot->text += ".";
      // Starting from empty text, frames 5, 10, 15 and 20 each add a dot; frame 25 makes a fifth,
      // which clears the text and restarts the cycle.
      if (nowloading_dot->text.size() > 4) nowloading_dot->text.clear();
    }
    co_await NextFrame{};
  }
}

void FadeManager::LoadingStart() {
  // The old loop must end first, or two loops would add dots to the same label.
  loading_.Cancel();
  loading_ = owner().StartSequence(ILoading(), "FadeManager.ILoading");
}

void FadeManager::LoadingStop() {
  loading_.Cancel();
  loading_ = {};
  if (nowloading) nowloading->owner().SetActive(false);
  if (nowloading_label) nowloading_label->owner().SetActive(false);
  if (nowloading_dot) nowloading_dot->text.clear();
}

void FadeManager::SetActive(bool active, float a) {
  if (!cover) return;
  cover->owner().SetActive(active);
  cover->visible = true;
  SetAlpha(a);
}

}  // namespace qm
