// A colour flash on one sprite: a colour tween from the sprite's own colour to `change_color` and
// back, with a tap area that swallows taps while it runs. Bound to scene events; no code calls it.
#pragma once

#include "engine/graphics.h"
#include "engine/object.h"
#include "engine/sequence.h"
#include "engine/tap_area.h"
#include "engine/tween.h"
#include "loader/binder.h"

namespace qm {

class UI_Color : public Component {
 public:
  static constexpr std::string_view kTypeName = "UI_Color";

  Object* obj = nullptr;  // the flashing object; this object when not given
  Color change_color;
  Sprite* sprite = nullptr;
  Tween* tween = nullptr;  // colour tween
  TapArea2D* col2d = nullptr;
  Color origin_color;

  static void Bind(UI_Color& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }
  void Awake() override { Init(); }

  // Takes the object's sprite, colour tween and tap area and records the sprite's colour.
  void Init();
  Seq ColorChange(float time);
  Seq ColorReturn(float time);

 private:
  Seq Flash(Color from, Color to, float time);
};

}  // namespace qm
