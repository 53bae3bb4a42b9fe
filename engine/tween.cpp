/*
 * Moves one property of the owning object between two values as game time passes. Play registers
 * the tween with the engine, which then calls Advance; that moves the factor and hands it to
 * Sample, which clamps it and has Apply write the blended value. Advance returns false when the
 * tween is over, and clears registered_ on those paths so that a later Play registers again.
 */
#include "engine/tween.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/engine.h"
#include "engine/graphics.h"

namespace qm {

namespace {
const char* KindName(TweenKind k) {
  switch (k) {
    case TweenKind::Alpha:
      return "alpha";
    case TweenKind::Color:
      return "color";
    case TweenKind::Position:
      return "position";
    case TweenKind::Rotation:
      return "rotation";
    case TweenKind::Scale:
      return "scale";
  }
  return "?";
}
}  // namespace

Tween::~Tween() {
  if (registered_) engine().UnregisterTween(this);
}

void Tween::Play(bool forward) {
  direction_ = forward ? 1 : -1;
  playing_ = true;
  // Stop leaves the registration in place until the next Advance, so a Play before then must not
  // register twice.
  if (!registered_) {
    engine().RegisterTween(this);
    registered_ = true;
  }
}

void Tween::ResetToBeginning() {
  Sample(direction_ > 0 ? 0.f : 1.f);
}

void Tween::Stop() {
  playing_ = false;
}

void Tween::Sample(float f) {
  factor_ = std::clamp(f, 0.f, 1.f);
  Apply();
}

bool Tween::Advance(float dt) {
  if (!playing_) {
    registered_ = false;
    return false;
  }
  // A duration of 0 or less finishes in one step.
  const float step = duration > 0 ? dt / duration : 1.f;
  float f = factor_ + direction_ * step;
  // The margin absorbs float rounding in the summed steps; the factor then lands on exactly 0 or
  // 1.
  const bool done = direction_ > 0 ? f >= 1.f - 1e-6f : f <= 1e-6f;
  if (done) f = direction_ > 0 ? 1.f : 0.f;
  Sample(f);
  if (done) {
    // Cleared before the listeners run, so that a Play from one of them registers again.
    playing_ = false;
    registered_ = false;
    on_finished.Invoke();
    return false;
  }
  return true;
}

void Tween::Apply() const {
  Object& o = owner();
  const float t = factor_;
  auto lerp = [&](int i) { return Lerp(from[i], to[i], t); };
  switch (kind_) {
    case TweenKind::Alpha: {
      const float a = lerp(0);
      // A widget's own colour carries the alpha; a bare group takes it as its group alpha.
      if (auto* s = o.Get<Sprite>())
        s->color.a = a;
      else if (auto* l = o.Get<Label>())
        l->color.a = a;
      else
        o.alpha = a;
      break;
    }
    // On an object with neither a sprite nor a label this changes nothing.
    case TweenKind::Color: {
      const Color c{lerp(0), lerp(1), lerp(2), lerp(3)};
      if (auto* s = o.Get<Sprite>())
        s->color = c;
      else if (auto* l = o.Get<Label>())
        l->color = c;
      break;
    }
    case TweenKind::Position:
      o.local_position = {lerp(0), lerp(1), lerp(2)};
      break;
    case TweenKind::Rotation:
      o.local_rotation = {lerp(0), lerp(1), lerp(2)};
      break;
    case TweenKind::Scale:
      o.local_scale = {lerp(0), lerp(1), lerp(2)};
      break;
  }
}

std::string Tween::Describe() const {
  return fmt::format("tween {} factor={:.3f}{}", KindName(kind_), factor_,
                     playing_ ? (direction_ > 0 ? " playing>" : " playing<") : "");
}

}  // namespace qm
