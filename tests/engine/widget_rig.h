// The engine fixture with a text input and taps through the frame loop, for the widget tests.
#pragma once

#include "engine/tap_area.h"
#include "platform/text_input.h"
#include "tests/engine/test_scene.h"

namespace qm::test {

struct WidgetFixture : EngineFixture {
  TextInput input;
  WidgetFixture() { engine.platform().text_input = &input; }
  // A UI object with a tap area of `size` at `pos` (UI units, centre origin, y up).
  Object& MakeTappable(std::string name, Vec2 pos, Vec2 size = {100, 100},
                       Object* parent = nullptr) {
    Object& o = parent ? parent->CreateChild(std::move(name)) : Make(std::move(name), Space::UI);
    o.local_position = {pos.x, pos.y, 0};
    o.Add<TapArea2D>().size = size;
    return o;
  }
  // Down one frame, up the next, at the object's centre.
  void Tap(const Object& o) { TapAt(engine.ScreenCenterOf(o)); }
  void TapAt(Vec2 at) {
    engine.SetPointer(true, at);
    Frames(1);
    engine.SetPointer(false, at);
    Frames(1);
  }
};

}  // namespace qm::test
