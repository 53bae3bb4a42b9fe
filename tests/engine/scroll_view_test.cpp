// Scroll views: a drag inside moves the content within its height and takes the press from what
// it started on; a short press still clicks; what lies under the view is drawn clipped to it (or
// not at all when wholly outside) and is tapped only inside it.
#include "engine/scroll_view.h"

#include <gtest/gtest.h>

#include "engine/graphics.h"
#include "tests/engine/widget_rig.h"

namespace qm {
namespace {

class ScrollViewTest : public ::testing::Test, public test::WidgetFixture {
 protected:
  void SetUp() override {
    Object& view_obj = Make("View", Space::UI);
    view = &view_obj.Add<ScrollView>();
    view->size = {400, 300};
    content = &view_obj.CreateChild("Content");
    view->content = content;
    view->content_height = 1000;
    view->Awake();
    for (int i = 0; i < 5; ++i) {
      Object& row =
          MakeTappable("Row" + std::to_string(i), {0, 100.f - 200.f * i}, {300, 150}, content);
      row.Add<Sprite>().size = {300, 150};
      row.Add<Button>().on_click.Add({"", "Count", "", [this, i] { clicks.push_back(i); }, ""});
    }
  }
  void Drag(Vec2 from, Vec2 to) {
    engine.SetPointer(true, from);
    Frames(1);
    for (int s = 1; s <= 10; ++s) {
      engine.SetPointer(true,
                        {from.x + (to.x - from.x) * s / 10, from.y + (to.y - from.y) * s / 10});
      Frames(1);
    }
    engine.SetPointer(false, to);
    Frames(1);
  }
  ScrollView* view = nullptr;
  Object* content = nullptr;
  std::vector<int> clicks;
};

TEST_F(ScrollViewTest, ADragScrollsWithinTheContentAndTakesThePressFromTheRow) {
  const Vec2 c = engine.UIToScreen({0, 0});
  Drag(c, {c.x, c.y - 250});  // up the screen: the content moves up
  EXPECT_NEAR(view->scroll(), 250, 1);
  EXPECT_NEAR(content->local_position.y, 250, 1);
  EXPECT_TRUE(clicks.empty()) << "the row under the finger got no click";
  Drag(c, {c.x, c.y - 900});
  EXPECT_EQ(view->scroll(), view->MaxScroll());
  EXPECT_EQ(view->MaxScroll(), 700);
  Drag(c, {c.x, c.y + 2000});
  EXPECT_EQ(view->scroll(), 0);
  // A press shorter than the slop is a tap on the row.
  Drag(engine.ScreenCenterOf(*content->Child(0)), engine.ScreenCenterOf(*content->Child(0)));
  EXPECT_EQ(clicks, (std::vector<int>{0}));
  // A drag that starts outside the view moves nothing.
  Drag({c.x, c.y + 600}, {c.x, c.y + 300});
  EXPECT_EQ(view->scroll(), 0);
}

TEST_F(ScrollViewTest, WhatIsUnderTheViewIsDrawnAndTappedOnlyInsideIt) {
  const Vec2 c = engine.UIToScreen({0, 0});
  const std::vector<DrawItem> items = engine.BuildDrawList();
  // Rows 0 (+25 to +175) and 1 (-25 to -175) reach into the view (+-150) and out of it; rows
  // 2 to 4 lie wholly below it.
  ASSERT_EQ(items.size(), 2u);
  for (const DrawItem& d : items) {
    EXPECT_TRUE(d.clipped);
    EXPECT_EQ(d.clip_min.x, c.x - 200);
    EXPECT_EQ(d.clip_min.y, c.y - 150);
    EXPECT_EQ(d.clip_max.y, c.y + 150);
  }
  // Row 1 pokes out below the view: a tap there, outside the view, does not reach it.
  EXPECT_EQ(engine.HitTest2D({c.x, c.y + 100}), content->Child(1));
  EXPECT_EQ(engine.HitTest2D({c.x, c.y + 160}), nullptr);
  // Scrolled, row 2 comes in (its centre from -300 to +100) and takes the taps there.
  view->ScrollTo(400);
  EXPECT_EQ(engine.HitTest2D({c.x, c.y - 100}), content->Child(2));
  EXPECT_EQ(engine.BuildDrawList().size(), 2u);
}

}  // namespace
}  // namespace qm
