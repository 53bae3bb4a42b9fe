// Toggles and toggle groups: taps flip a check box and its mark, listeners hear every change
// once, and a group keeps at most one on, turning the others off before it tells of the new one.
#include "engine/toggle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/toggle_group.h"
#include "tests/engine/widget_rig.h"

namespace qm {
namespace {

class ToggleTest : public ::testing::Test, public test::WidgetFixture {
 protected:
  // A toggle row with a mark; every change is logged as "Name=1" or "Name=0".
  Toggle& MakeToggle(const std::string& name, Vec2 pos, ToggleGroup* group = nullptr) {
    Object& o = MakeTappable(name, pos);
    Object& mark = o.CreateChild(name + "Mark");
    Toggle& t = o.Add<Toggle>();
    t.checkmark = &mark;
    t.group = group;
    t.changed = [this](Toggle& c) { log.push_back(c.owner().name() + (c.IsOn() ? "=1" : "=0")); };
    t.on_changed.Add({"", "Counted", "", [this] { ++events; }, ""});
    t.Awake();
    return t;
  }
  std::vector<std::string> log;
  int events = 0;
};

TEST_F(ToggleTest, ATapFlipsACheckBoxAndItsMarkAndEachChangeIsToldOnce) {
  Toggle& t = MakeToggle("A", {0, 0});
  EXPECT_FALSE(t.checkmark->active_self()) << "the mark follows the starting state";
  Tap(t.owner());
  EXPECT_TRUE(t.IsOn());
  EXPECT_TRUE(t.checkmark->active_self());
  Tap(t.owner());
  EXPECT_FALSE(t.IsOn());
  EXPECT_FALSE(t.checkmark->active_self());
  t.Set(false);  // no change, no word
  EXPECT_EQ(log, (std::vector<std::string>{"A=1", "A=0"}));
  EXPECT_EQ(events, 2);
}

TEST_F(ToggleTest, AGroupKeepsOneOnAndTurnsTheOthersOffFirst) {
  ToggleGroup& g = Make("Group", Space::UI).Add<ToggleGroup>();
  Toggle& a = MakeToggle("A", {0, 200}, &g);
  Toggle& b = MakeToggle("B", {0, 0}, &g);
  Toggle& c = MakeToggle("C", {0, -200}, &g);
  EXPECT_EQ(g.toggles().size(), 3u);
  Tap(a.owner());
  Tap(c.owner());
  EXPECT_EQ(g.ActiveToggle(), &c);
  EXPECT_FALSE(a.IsOn());
  EXPECT_FALSE(a.checkmark->active_self());
  EXPECT_EQ(log, (std::vector<std::string>{"A=1", "A=0", "C=1"}));
  // A tap on the one that is on keeps it on, unless the group allows none.
  Tap(c.owner());
  EXPECT_TRUE(c.IsOn());
  g.allow_switch_off = true;
  Tap(c.owner());
  EXPECT_EQ(g.ActiveToggle(), nullptr);
  EXPECT_FALSE(b.IsOn());
  // Set from code follows the same rule.
  b.Set(true);
  a.Set(true);
  EXPECT_EQ(g.ActiveToggle(), &a);
  EXPECT_FALSE(b.IsOn());
}

TEST_F(ToggleTest, TogglesOutliveTheirGroupAndLeaveIt) {
  auto group_obj = std::make_unique<Object>("Group", Space::UI);
  ToggleGroup& g = group_obj->Add<ToggleGroup>();
  Toggle& a = MakeToggle("A", {0, 0}, &g);
  {
    Toggle& b = MakeToggle("B", {0, 200}, &g);
    b.owner().Destroy();
    Frames(1);
  }
  EXPECT_EQ(g.toggles(), (std::vector<Toggle*>{&a}));
  group_obj.reset();
  EXPECT_EQ(a.group, nullptr);
  Tap(a.owner());
  EXPECT_TRUE(a.IsOn());
}

TEST_F(ToggleTest, AToggleThatNeverWokeLeavesAGroupThatWentFirstAlone) {
  // A scene built for a check only: the group's object goes before its child's toggle.
  auto parent = std::make_unique<Object>("Group", Space::UI);
  ToggleGroup& g = parent->Add<ToggleGroup>();
  Toggle& t = parent->CreateChild("Row").Add<Toggle>();
  t.group = &g;
  parent.reset();  // ASan: nothing touches the group's freed memory
  SUCCEED();
}

}  // namespace
}  // namespace qm
