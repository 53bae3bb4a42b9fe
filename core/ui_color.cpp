/*
 * Runs a timed colour change on one sprite while holding its tap area enabled. ColorChange and
 * ColorReturn both go through Flash with the two colours swapped, using the parts Init collected.
 */
#include "core/ui_color.h"

namespace qm {

void UI_Color::Bind(UI_Color& self, Binder& b) {
  b.Ref("obj", self.obj);
  b.Field("change_color", self.change_color);
}

void UI_Color::Init() {
  Object& o = obj ? *obj : owner();
  sprite = o.Get<Sprite>();
  tween = nullptr;
  // The object may carry tweens of other kinds, so the first one of the colour kind is searched
  // for.
  for (const auto& c : o.components())
    if (auto* t = dynamic_cast<Tween*>(c.get()); t && t->kind() == TweenKind::Color) {
      tween = t;
      break;
    }
  col2d = o.Get<TapArea2D>();
  // Init must not run in mid-flash, or the passing colour would be recorded as the original.
  if (sprite) origin_color = sprite->color;
}

Seq UI_Color::ColorChange(float time) {
  return Flash(origin_color, change_color, time);
}

Seq UI_Color::ColorReturn(float time) {
  return Flash(change_color, origin_color, time);
}

Seq UI_Color::Flash(Color from, Color to, float time) {
  if (col2d) col2d->enabled = true;
  if (tween) {
    tween->SetFrom(from);
    tween->SetTo(to);
    tween->duration = time;
    tween->PlayFromStart(true);
  } else if (sprite) {
    sprite->color = to;
  }
  co_await Wait{time};
  if (col2d) col2d->enabled = false;
}

}  // namespace qm
