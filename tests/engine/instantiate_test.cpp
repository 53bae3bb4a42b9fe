// Copies of template objects: the whole tree with its transforms, shown states and components,
// references inside the template led to the copies and those outside kept, the copies woken,
// and a template with a component that cannot be copied refused without adding anything.
#include "engine/instantiate.h"

#include <gtest/gtest.h>

#include "engine/graphics.h"
#include "engine/toggle.h"
#include "engine/toggle_group.h"
#include "tests/engine/widget_rig.h"

namespace qm {
namespace {

class Uncopyable : public Component {
 public:
  std::string_view TypeName() const override { return "Uncopyable"; }
};

class InstantiateTest : public ::testing::Test, public test::WidgetFixture {
 protected:
  // Template: a hidden row list with a group, two toggles (one with a mark) and a label.
  void SetUp() override {
    templ = &Make("Template", Space::UI);
    templ->SetActive(false);
    templ->local_position = {5, 6, 0};
    ToggleGroup& g = templ->Add<ToggleGroup>();
    for (const char* n : {"Row1", "Row2"}) {
      Object& row = MakeTappable(n, {0, n[3] == '1' ? 100.f : -100.f}, {400, 80}, templ);
      Object& mark = row.CreateChild("Mark");
      mark.SetActive(false);
      Toggle& t = row.Add<Toggle>();
      t.group = &g;
      t.checkmark = &mark;
      t.Awake();
    }
    Label& l = templ->CreateChild("Caption").Add<Label>();
    l.text = "caption";
    l.font_size = 33;
    parent = &Make("Parent", Space::UI);
  }
  Object* templ = nullptr;
  Object* parent = nullptr;
};

TEST_F(InstantiateTest, TheCopyHasTheWholeTreeWithItsOwnComponentsAndReferences) {
  Object* copy = Instantiate(*templ, *parent, "Copy");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->parent(), parent);
  EXPECT_EQ(copy->name(), "Copy");
  EXPECT_FALSE(copy->active_self()) << "shown as the template is";
  EXPECT_EQ(copy->local_position.y, 6);
  ASSERT_EQ(copy->ChildCount(), 3u);
  EXPECT_EQ(copy->Child(1)->local_position.y, -100);
  EXPECT_EQ(copy->ChildNamed("Caption")->Get<Label>()->text, "caption");
  EXPECT_EQ(copy->ChildNamed("Caption")->Get<Label>()->font_size, 33);
  EXPECT_NE(copy->ChildNamed("Caption")->Get<Label>(), templ->ChildNamed("Caption")->Get<Label>());
  // The toggles point at the copied group and marks, and joined the copied group on waking.
  auto* g = copy->Get<ToggleGroup>();
  Toggle* r1 = copy->ChildNamed("Row1")->Get<Toggle>();
  Toggle* r2 = copy->ChildNamed("Row2")->Get<Toggle>();
  EXPECT_EQ(r1->group, g);
  EXPECT_EQ(r1->checkmark, copy->ChildNamed("Row1")->ChildNamed("Mark"));
  EXPECT_EQ(g->toggles(), (std::vector<Toggle*>{r1, r2}));
  EXPECT_EQ(templ->Get<ToggleGroup>()->toggles().size(), 2u)
      << "the template's group keeps its own";
  // They work on their own: the template's rows do not change.
  copy->SetActive(true);
  Tap(*copy->ChildNamed("Row1"));
  Tap(*copy->ChildNamed("Row2"));
  EXPECT_FALSE(r1->IsOn());
  EXPECT_TRUE(r2->IsOn());
  EXPECT_TRUE(copy->ChildNamed("Row2")->ChildNamed("Mark")->active_self());
  EXPECT_FALSE(templ->ChildNamed("Row2")->Get<Toggle>()->IsOn());
  // Two copies do not share either.
  Object* second = InstantiateNamed(engine, "Template", *parent, "Second");
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(second->ChildNamed("Row2")->Get<Toggle>()->IsOn());
}

TEST_F(InstantiateTest, AReferenceOutsideTheTemplateIsKept) {
  ToggleGroup& outside = Make("Outside", Space::UI).Add<ToggleGroup>();
  templ->ChildNamed("Row1")->Get<Toggle>()->group = &outside;
  Object* copy = Instantiate(*templ, *parent, "Copy");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->ChildNamed("Row1")->Get<Toggle>()->group, &outside);
}

TEST_F(InstantiateTest, AComponentThatCannotBeCopiedRefusesTheWholeCopy) {
  templ->ChildNamed("Row2")->Add<Uncopyable>();
  EXPECT_EQ(Instantiate(*templ, *parent, "Copy"), nullptr);
  EXPECT_EQ(parent->ChildCount(), 0u);
  EXPECT_EQ(InstantiateNamed(engine, "NoSuchTemplate", *parent, "Copy"), nullptr);
}

}  // namespace
}  // namespace qm
