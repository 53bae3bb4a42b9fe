// A fade on one widget: an alpha tween on a full-screen cover (or a toolbar bar) and the widget's
// optional tap area, which blocks taps while the cover is up. It does not decide when to fade.
#pragma once

#include "engine/object.h"
#include "engine/sequence.h"
#include "engine/tap_area.h"
#include "engine/tween.h"
#include "loader/binder.h"

namespace qm {

class UI_Fade : public Component {
 public:
  static constexpr std::string_view kTypeName = "UI_Fade";

  Tween* tween = nullptr;  // alpha tween; defaults to the one on this object

  static void Bind(UI_Fade& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }
  std::string Describe() const override;
  void Awake() override;

  // The faded widget (the tween's object), or this object when there is no tween.
  Object& widget() const;
  // The widget's 2D tap area, or null.
  TapArea2D* tap_area() const;

  // Sets the widget's alpha to `alpha` at once (a 0.001 s tween from 0).
  void Init(float alpha);
  // Enables the tap area, then tweens from `alpha` to 1 over `duration` and waits for it.
  Seq FadeIn(float duration, float alpha);
  // Enables the tap area, then tweens from `from` to `to` over `duration` and waits for it: a
  // cover that dims what is under it without hiding it.
  Seq FadeTo(float duration, float from, float to);
  // Tweens from `alpha` to 0 over `duration`, waits for it, then disables the tap area.
  Seq FadeOut(float duration, float alpha);
};

}  // namespace qm
