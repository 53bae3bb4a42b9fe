/*
 * Drives one widget's alpha and switches its tap area in step with it. Each sequence starts the
 * tween and then waits for the same duration. The tap area goes on before a cover comes up and off
 * only after it has faded away.
 */
#include "core/ui_fade.h"

#include <fmt/format.h>

#include "engine/debug.h"

namespace qm {

namespace {
constexpr float kInstant = 0.001f;

// Without a tween `from` and `duration` go unused here, but the calling sequence still waits its
// full time.
void Run(Tween* tw, Object& widget, float from, float to, float duration) {
  if (!tw) {
    // No tween in the scene: land on the end value at once so the cover still works.
    widget.alpha = to;
    return;
  }
  tw->SetFrom(from);
  tw->SetTo(to);
  tw->duration = duration;
  tw->PlayFromStart(true);
}
}  // namespace

void UI_Fade::Bind(UI_Fade& self, Binder& b) {
  b.Ref("tween", self.tween);
}

void UI_Fade::Awake() {
  if (!tween) tween = owner().Get<Tween>();
}

std::string UI_Fade::Describe() const {
  const TapArea2D* tap = tap_area();
  return fmt::format("fade on {}{}", widget().name(),
                     tap ? (tap->enabled ? " blocking" : " open") : "");
}

Object& UI_Fade::widget() const {
  return tween ? tween->owner() : owner();
}

TapArea2D* UI_Fade::tap_area() const {
  return widget().Get<TapArea2D>();
}

void UI_Fade::Init(float alpha) {
  // Looked up again when unset, so the fade does not depend on Awake having run first.
  if (!tween) tween = owner().Get<Tween>();
  // Only alpha is set; the tap area keeps whatever state it had.
  Run(tween, widget(), 0, alpha, kInstant);
}

Seq UI_Fade::FadeIn(float duration, float alpha) {
  if (!tween) tween = owner().Get<Tween>();
  if (TapArea2D* tap = tap_area()) tap->enabled = true;
  Run(tween, widget(), alpha, 1, duration);
  co_await Wait{duration};
}

Seq UI_Fade::FadeTo(float duration, float from, float to) {
  if (!tween) tween = owner().Get<Tween>();
  if (TapArea2D* tap = tap_area()) tap->enabled = true;
  Run(tween, widget(), from, to, duration);
  co_await Wait{duration};
}

Seq UI_Fade::FadeOut(float duration, float alpha) {
  if (!tween) tween = owner().Get<Tween>();
  Run(tween, widget(), alpha, 0, duration);
  co_await Wait{duration};
  // Comes after the wait: FadeOut(2, 1) takes alpha from 1 to 0 and keeps an enabled area blocking
  // for the whole 2 seconds.
  if (TapArea2D* tap = tap_area()) tap->enabled = false;
}

}  // namespace qm
