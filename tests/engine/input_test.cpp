/*
 * Checks how a screen point is turned into the object under it, and how presses and overlaps
 * become events on objects. Tests place tap areas in the world or in the UI, then either ask the
 * engine directly what lies at a point or set the pointer and step frames. Recorder components
 * write what they receive into one shared log, so a single comparison checks both the events and
 * their order. A last test covers the splitting of label markup into coloured runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics.h"
#include "engine/tap_area.h"
#include "tests/engine/test_scene.h"

namespace qm {
namespace {

// Records the pointer events an object receives.
class Recorder : public Component {
 public:
  // Not owned, and must outlive the component. Several recorders may share one log, each entry
  // starting with its owner's name.
  std::vector<std::string>* log;
  explicit Recorder(std::vector<std::string>* l) : log(l) {}
  void OnPointerDown(const PointerEvent&) override { log->push_back(owner().name() + ":down"); }
  void OnPointerUp(const PointerEvent&) override { log->push_back(owner().name() + ":up"); }
  void OnClick(const PointerEvent&) override { log->push_back(owner().name() + ":click"); }
  void OnPointerHold(const PointerEvent&) override { log->push_back(owner().name() + ":hold"); }
  void OnPointerExit(const PointerEvent&) override { log->push_back(owner().name() + ":exit"); }
  void OnDrag(const PointerEvent&) override { log->push_back(owner().name() + ":drag"); }
  void OnContactBegin(const ContactEvent& e) override {
    log->push_back(owner().name() + ":begin:" + e.other->name());
  }
  void OnContactStay(const ContactEvent& e) override {
    log->push_back(owner().name() + ":stay:" + e.other->name());
  }
  void OnContactEnd(const ContactEvent& e) override {
    log->push_back(owner().name() + ":end:" + e.other->name());
  }
  std::string_view TypeName() const override { return "Recorder"; }
};

class InputTest : public ::testing::Test, public test::EngineFixture {
 protected:
  // The middle of the 1080 by 1920 screen, where both the world origin and UI position (0, 0)
  // appear.
  const Vec2 centre{540, 960};
  std::vector<std::string> log;

  Object& Thing3D(const std::string& name, Vec3 pos, Vec2 size = {2, 2}) {
    Object& o = Make(name);
    o.local_position = pos;
    o.Add<TapArea3D>().size = size;
    return o;
  }
  // `pos` is measured from the screen's centre with y upwards, unlike pointer positions, which run
  // from the top left with y downwards.
  Object& Panel2D(const std::string& name, Vec2 pos, Vec2 size, int depth) {
    Object& o = Make(name, Space::UI);
    o.local_position = {pos.x, pos.y, 0};
    auto& t = o.Add<TapArea2D>();
    t.size = size;
    t.depth = depth;
    return o;
  }
  void Tap(Vec2 p) {
    // Press and release each get a frame of their own; set one after the other with no step
    // between, the release would replace the press before a frame had seen it.
    engine.SetPointer(true, p);
    Frames(1);
    engine.SetPointer(false, p);
    Frames(1);
  }
};

TEST_F(InputTest, ACoveringBlockerTakesTheTapInsteadOfTheTownObjectUnderIt) {
  Object& coffee = Thing3D("St01_Coffee", {0, 0, 0});
  EXPECT_EQ(engine.HitTest(centre), &coffee);
  Object& blocker = Panel2D("Blocker", {0, 0}, {1080, 1920}, 0);
  EXPECT_EQ(engine.HitTest(centre), &blocker);
  EXPECT_EQ(engine.Raycast3D(centre), &coffee);  // the ray itself still sees it
  blocker.SetActive(false);
  EXPECT_EQ(engine.HitTest(centre), &coffee);
  // Shown again first, so the next check depends on the disabled area alone: a blocker can be
  // lifted by hiding it or by switching off its tap area.
  blocker.SetActive(true);
  blocker.Get<TapArea2D>()->enabled = false;
  EXPECT_EQ(engine.HitTest(centre), &coffee);
}

TEST_F(InputTest, HitOrder) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, int>> panels;  // name, depth (all over the centre)
    std::string expect;
  };
  const std::vector<Case> cases = {
      {"higher depth wins", {{"low", 1}, {"high", 5}}, "high"},
      {"higher depth wins whatever the tree order", {{"high", 5}, {"low", 1}}, "high"},
      {"equal depth: the later one is on top", {{"first", 2}, {"second", 2}}, "second"},
  };
  for (const auto& c : cases) {
    // A new engine for each case, so panels from an earlier one can't cover the point being
    // tested.
    test::EngineFixture f;
    for (auto& [name, depth] : c.panels) {
      Object& o = f.scene->Create(name, Space::UI);
      auto& t = o.Add<TapArea2D>();
      t.size = {100, 100};
      t.depth = depth;
    }
    // Stops the test on a miss, because the next line reads the name through the pointer.
    ASSERT_NE(f.engine.HitTest2D(centre), nullptr) << c.what;
    EXPECT_EQ(f.engine.HitTest2D(centre)->name(), c.expect) << c.what;
  }
}

TEST_F(InputTest, TheRayHitsTheNearestTownObject) {
  Thing3D("location", {0, 0, 0}, {10, 10});
  // Smaller z is nearer the camera, so -1 beats the location at 0, while -20 lies behind the
  // camera and is skipped. The later check 300 pixels to the side is 3 units on the location's
  // plane: beyond the close-up's half width of 2, within the location's 5.
  Object& closeup = Thing3D("closeup", {0, 0, -1}, {4, 4});
  Thing3D("behind_camera", {0, 0, -20});
  EXPECT_EQ(engine.Raycast3D(centre), &closeup);
  // Off the close-up but still on the location.
  EXPECT_EQ(engine.Raycast3D({540 + 300, 960})->name(), "location");
  // A hidden parent hides its children from the ray.
  Object& parent = Make("parent");
  // The child has no position of its own and takes its z of -2 from the parent, which puts it in
  // front of the close-up.
  parent.local_position = {0, 0, -2};
  Object& child = parent.CreateChild("child");
  child.Add<TapArea3D>().size = {1, 1};
  EXPECT_EQ(engine.Raycast3D(centre), &child);
  parent.SetActive(false);
  EXPECT_EQ(engine.Raycast3D(centre), &closeup);
}

TEST_F(InputTest, ScreenAndPlaneCoordinatesAgree) {
  Object& o = Thing3D("o", {2, -3, 0}, {0.5f, 0.5f});
  // On the plane z = 0 one unit is 100 pixels and y is flipped: x 2 gives 540 + 200 = 740, y -3
  // gives 960 + 300 = 1260. The object is only half a unit wide, so the hit test that follows
  // would miss if the two mappings disagreed by more than 25 pixels.
  const Vec2 s = engine.ScreenCenterOf(o);
  EXPECT_FLOAT_EQ(s.x, 540 + 200);
  EXPECT_FLOAT_EQ(s.y, 960 + 300);
  EXPECT_EQ(engine.HitTest(s), &o);
  Object& ui = Panel2D("ui", {-400, 800}, {50, 50}, 0);
  EXPECT_EQ(engine.ScreenCenterOf(ui), (Vec2{140, 160}));
}

TEST_F(InputTest, PressReleaseAndClickGoToTheObjectPressed) {
  Object& a = Panel2D("a", {0, 0}, {100, 100}, 0);
  a.Add<Recorder>(&log);
  Tap(centre);
  EXPECT_EQ(log, (std::vector<std::string>{"a:down", "a:up", "a:click"}));
}

TEST_F(InputTest, LeavingTheObjectWhileHeldExitsAndReleasingOutsideIsNoClick) {
  Object& a = Panel2D("a", {0, 0}, {100, 100}, 0);
  a.Add<Recorder>(&log);
  engine.SetPointer(true, centre);
  Frames(1);
  // The press frame logs only the down. Each held frame then gives a drag, even with the pointer
  // at rest, followed by a hold while it is over the object.
  Frames(1);  // held, over
  // The panel reaches 50 pixels from its centre, so 500 is well outside. The pressed object keeps
  // the pointer: it still gets this drag, the exit and later the up, but no click.
  engine.SetPointer(true, {centre.x + 500, centre.y});
  Frames(1);  // dragged off
  engine.SetPointer(false, {centre.x + 500, centre.y});
  Frames(1);
  EXPECT_EQ(log,
            (std::vector<std::string>{"a:down", "a:drag", "a:hold", "a:drag", "a:exit", "a:up"}));
}

TEST_F(InputTest, AButtonRunsItsEventListOnClick) {
  Object& b = Panel2D("BtnOk", {0, 0}, {100, 100}, 0);
  int pressed = 0;
  b.Add<Button>().on_click.Add({"BtnManager", "BtnOk", "", [&] { ++pressed; }, {}});
  Tap(centre);
  EXPECT_EQ(pressed, 1);
  EXPECT_TRUE(b.Get<Button>()->on_click.Calls("BtnOk"));
}

TEST_F(InputTest, ContactsBeginStayAndEnd) {
  Object& a = Make("a");
  a.Add<ContactArea>().size = {1, 1};
  // Only `a` records, so the log shows one side of each contact; `b` would get no entries of its
  // own.
  a.Add<Recorder>(&log);
  Object& b = Make("b");
  b.local_position = {5, 0, 0};
  b.Add<ContactArea>().size = {1, 1};
  Frames(1);
  EXPECT_TRUE(log.empty());
  // Two areas one unit wide with centres 0.5 apart overlap. The first such frame logs the begin,
  // the second the stay, and the frame after moving away the end.
  b.local_position = {0.5f, 0, 0};
  Frames(2);
  b.local_position = {5, 0, 0};
  Frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"a:begin:b", "a:stay:b", "a:end:b"}));
}

TEST_F(InputTest, LabelMarkupSplitsIntoColouredRuns) {
  Object& o = Make("o", Space::UI);
  auto& l = o.Add<Label>();
  l.color = Color::White();
  // The tags take up no text. FF0000 becomes (1, 0, 0) with alpha 1, and [-] returns to the
  // label's own colour, so the third run is white again.
  l.text = "Take the [c][FF0000]red[-][/c] key";
  const auto runs = l.Runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].text, "Take the ");
  EXPECT_EQ(runs[1].text, "red");
  EXPECT_EQ(runs[1].color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(runs[2].color, Color::White());
  EXPECT_EQ(l.PlainText(), "Take the red key");
  l.text = "a [b] [c";  // not markup: kept as written
  EXPECT_EQ(l.PlainText(), "a [b] [c");
}

}  // namespace
}  // namespace qm
