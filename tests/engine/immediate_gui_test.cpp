// The immediate-mode drawing pass: who draws in it, what it adds to the draw list, buttons and
// the pointer they take from the scene.
#include "engine/immediate_gui.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/graphics.h"
#include "engine/tap_area.h"
#include "tests/engine/test_scene.h"

namespace qm {
namespace {

using test::EngineFixture;

// Draws what its function says, once registered.
class Drawer : public Component {
 public:
  // May be left empty: the pass is still counted, but nothing is drawn.
  std::function<void(ImmediateGui&)> draw;
  int passes = 0;
  void DrawImmediate(ImmediateGui& gui) override {
    ++passes;
    if (draw) draw(gui);
  }
  std::string_view TypeName() const override { return "Drawer"; }
  // The engine was handed a plain pointer, so the drawer takes itself off the list before it dies.
  // This also runs for a drawer that a test has already unregistered, so a second removal must be
  // harmless.
  ~Drawer() override { engine().UnregisterGui(this); }
};

class ImmediateGuiTest : public ::testing::Test, public EngineFixture {
 protected:
  // The function is set before registration, so the first pass already draws. The scene owns the
  // drawer, and the reference lasts as long as its object.
  Drawer& MakeDrawer(std::function<void(ImmediateGui&)> draw) {
    Drawer& d = Make("Drawer").Add<Drawer>();
    d.draw = std::move(draw);
    engine.RegisterGui(&d);
    return d;
  }
  void Tap(Vec2 at) {
    engine.SetPointer(true, at);
    Frames(1);
    engine.SetPointer(false, at);
    Frames(1);
  }
};

TEST_F(ImmediateGuiTest, APassRunsEveryFrameForShownDrawersAndGoesOnTopOfTheDrawList) {
  Object& widget = Make("Widget", Space::UI);
  // A very high order shows that the pass lies above the scene's widgets by rule, not because
  // their orders happen to be lower.
  widget.Add<Sprite>().order = 10000;
  Drawer& d = MakeDrawer([](ImmediateGui& gui) {
    gui.DrawTexture({0, 0, 1080, 1920}, Color{0, 0, 0, 0.5f});
    gui.Label({20, 30, 280, 20}, "hello");
  });
  engine.RegisterGui(&d);  // twice: still one pass a frame
  Frames(3);
  EXPECT_EQ(d.passes, 3);
  const std::vector<DrawItem> list = engine.BuildDrawList();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].kind, DrawItem::Sprite);
  EXPECT_EQ(list[1].kind, DrawItem::Fill);
  // Rectangles are given by corner and size, but draw items carry the centre: 0 + 1080 / 2 = 540
  // and 0 + 1920 / 2 = 960. The label below works out as 20 + 280 / 2 = 160 and 30 + 20 / 2 = 40.
  EXPECT_EQ(list[1].center, (Vec2{540, 960}));
  EXPECT_FLOAT_EQ(list[1].color.a, 0.5f);
  EXPECT_EQ(list[2].kind, DrawItem::Label);
  EXPECT_EQ(list[2].name, "hello");
  EXPECT_EQ(list[2].center, (Vec2{160, 40}));

  // Hiding the owner stops the pass and also empties the items, so the last drawing doesn't linger
  // on screen.
  d.owner().SetActive(false);
  Frames(1);
  EXPECT_EQ(d.passes, 3);
  EXPECT_TRUE(engine.gui().items().empty());
  // Shown again first, so that the count staying at 3 is due to the unregistering and not to the
  // hidden owner.
  d.owner().SetActive(true);
  engine.UnregisterGui(&d);
  Frames(1);
  EXPECT_EQ(d.passes, 3);
}

TEST_F(ImmediateGuiTest, AButtonIsClickedByADownAndUpInsideItAndTheSceneDoesNotSeeThePress) {
  int clicks = 0, scene_clicks = 0;
  Object& under = Make("Under", Space::UI);
  // Covers the whole screen, so a press the button doesn't take has to land here, and a press that
  // leaks through is counted.
  under.Add<TapArea2D>().size = {1080, 1920};
  under.Add<Button>().on_click.Add({"Under", "Tap", "", [&] { ++scene_clicks; }, ""});
  MakeDrawer([&](ImmediateGui& gui) {
    if (gui.Button({20, 55, 100, 20}, "Load Level")) ++clicks;
  });
  Frames(1);  // the first pass puts the button there
  struct Case {
    Vec2 down, up;
    int clicks, scene_clicks;
  };
  // The button spans x 20 to 120 and y 55 to 75, so (119, 74) and (21, 56) lie one unit inside
  // opposite corners. Where the press begins decides who owns it: in the third case the scene gets
  // its click although the release is over the button.
  const std::vector<Case> cases = {
      {{50, 60}, {50, 60}, 1, 0},    // inside both times
      {{50, 60}, {300, 300}, 0, 0},  // pressed on the button, released away: the pass's anyway
      {{300, 300}, {50, 60}, 0, 1},  // pressed on the scene
      {{119, 74}, {21, 56}, 1, 0},   // the corners
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.down.x << "," << c.down.y);
    clicks = scene_clicks = 0;
    engine.SetPointer(true, c.down);
    Frames(1);
    engine.SetPointer(false, c.up);
    // The second frame leaves room for a late click to arrive, and would expose one that is
    // reported twice.
    Frames(2);
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_EQ(scene_clicks, c.scene_clicks);
  }
}

TEST_F(ImmediateGuiTest, BoxesCarryTheirTitleAndButtonsTheirCaption) {
  MakeDrawer([](ImmediateGui& gui) {
    gui.Box({10, 10, 300, 100}, "Title");
    gui.Button({20, 55, 100, 20}, "Go");
  });
  Frames(1);
  const auto& items = engine.gui().items();
  // A box and a button each add a fill followed by a label, which makes four items; only the
  // button is also listed among the buttons.
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].kind, DrawItem::Fill);
  EXPECT_EQ(items[0].size, (Vec2{300, 100}));
  EXPECT_EQ(items[1].name, "Title");
  EXPECT_EQ(items[1].alignment, 1);
  EXPECT_EQ(items[2].kind, DrawItem::Fill);
  EXPECT_EQ(items[3].name, "Go");
  ASSERT_EQ(engine.gui().buttons().size(), 1u);
}

TEST_F(ImmediateGuiTest, PanelsSortTheWidgetsUnderThemByDepthThenOrder) {
  auto widget = [&](Object& parent, const char* name, int order) {
    Object& o = parent.CreateChild(name);
    Sprite& s = o.Add<Sprite>();
    s.sprite_name = name;
    s.order = order;
  };
  Object& top = Make("Top", Space::UI);
  top.Add<UIPanel>().depth = 50;
  widget(top, "top_low", 0);
  // No panel above this one: its widget is drawn before those of the depth 10 panel in spite of
  // its order of 900, so order counts only within equal depth.
  Object& free = Make("Free", Space::UI);
  widget(free, "free_high", 900);
  Object& mid = Make("Mid", Space::UI);
  mid.Add<UIPanel>().depth = 10;
  // Added in the reverse of their orders, so a list merely kept in creation order would fail.
  widget(mid, "mid_b", 5);
  widget(mid, "mid_a", 1);
  Object& inner = mid.CreateChild("Inner");
  // Judged by Mid's depth of 10 the widget would come before top_low at 50; its own panel's 60
  // puts it last.
  inner.Add<UIPanel>().depth = 60;  // the nearest panel counts
  widget(inner, "inner", 0);
  std::vector<std::string> order;
  for (const DrawItem& d : engine.BuildDrawList()) order.emplace_back(d.name);
  EXPECT_EQ(order, (std::vector<std::string>{"free_high", "mid_a", "mid_b", "top_low", "inner"}));
}

TEST_F(ImmediateGuiTest, ASpritesMaterialAndItsFloatsReachTheDrawList) {
  Object& o = Make("Cover", Space::UI);
  Sprite& s = o.Add<Sprite>();
  s.material.name = "iris";
  s.SetFloat("_Range", 0.25f);
  // Setting a name again replaces its value. Asking for a name that was not set gives the caller's
  // fallback, here 3 on the sprite and -1 on the draw item.
  s.SetFloat("_Range", 0.75f);
  EXPECT_FLOAT_EQ(s.GetFloat("_Range"), 0.75f);
  EXPECT_FLOAT_EQ(s.GetFloat("_Other", 3), 3);
  const std::vector<DrawItem> list = engine.BuildDrawList();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(list[0].HasMaterial("iris"));
  EXPECT_FLOAT_EQ(list[0].Float("_Range", -1), 0.75f);
  EXPECT_FLOAT_EQ(list[0].Float("_Other", -1), -1);
  // Without a name the sprite counts as having no material, and the draw item carries null even
  // though the float is still set.
  s.material.name.clear();
  EXPECT_EQ(engine.BuildDrawList()[0].material, nullptr);
}

TEST_F(ImmediateGuiTest, UnloadSceneRemovesOneSceneAtTheEndOfTheFrameAndKeepsTheOthers) {
  auto extra = std::make_unique<Scene>(engine, "Extra");
  extra->Create("ExtraThing");
  // Additive loading keeps the Test scene beside the new one; the removal can then be seen to take
  // one and leave the other.
  Scene& added = engine.AdoptScene(std::move(extra), LoadMode::Additive);
  ASSERT_EQ(engine.scenes().size(), 2u);
  EXPECT_TRUE(engine.UnloadScene(added));
  EXPECT_EQ(engine.scenes().size(), 2u);  // at the end of the frame
  Frames(1);
  ASSERT_EQ(engine.scenes().size(), 1u);
  EXPECT_EQ(engine.ActiveSceneName(), "Test");
  EXPECT_EQ(engine.Find("ExtraThing"), nullptr);
  // Built on the same engine but not adopted, so there is nothing to unload and the call reports
  // false.
  Scene other(engine, "NotLoaded");
  EXPECT_FALSE(engine.UnloadScene(other));
}

TEST_F(ImmediateGuiTest, ReleasingUnusedAssetsReachesTheRendererAndIsCountedForTheFrontEnd) {
  struct CountingRenderer : Renderer {
    int releases = 0;
    void Draw(const std::vector<DrawItem>&) override {}
    void ReleaseUnused() override { ++releases; }
  } renderer;
  // The count is compared with its value at the start, so requests made during set-up don't
  // matter.
  const uint64_t before = engine.asset_release_requests();
  engine.ReleaseUnusedAssets();  // no renderer attached: the front end sees the count
  engine.platform().renderer = &renderer;
  engine.ReleaseUnusedAssets();
  // The renderer is a local that dies with this test while the fixture's engine lives on, so it
  // must be detached to leave no dangling pointer.
  engine.platform().renderer = nullptr;
  EXPECT_EQ(engine.asset_release_requests(), before + 2);
  // The first request came with no renderer attached and isn't delivered later: two are counted,
  // one arrives.
  EXPECT_EQ(renderer.releases, 1);
}

}  // namespace
}  // namespace qm
