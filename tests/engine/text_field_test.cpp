// Text fields: the focus taken by a tap and lost by a press elsewhere or by hiding, typed text
// through the platform's text input, the input method's composition shown but not committed,
// erasing by characters, the length cap, and the caret and underline drawn while focused.
#include "engine/text_field.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/graphics.h"
#include "tests/engine/widget_rig.h"

namespace qm {
namespace {

class TextFieldTest : public ::testing::Test, public test::WidgetFixture {
 protected:
  void SetUp() override {
    Object& o = MakeTappable("Field", {0, 0}, {600, 100});
    label = &o.Add<Label>();
    label->size = {600, 100};
    label->font_size = 40;
    hint = &o.CreateChild("Hint");
    field = &o.Add<TextField>();
    field->placeholder = hint;
    field->max_length = 5;
    field->changed = [this](TextField& f) { changes.push_back(f.text()); };
    field->Awake();
    other = &MakeTappable("Other", {0, 400});
  }
  TextField* field = nullptr;
  Label* label = nullptr;
  Object* hint = nullptr;
  Object* other = nullptr;
  std::vector<std::string> changes;
};

TEST_F(TextFieldTest, ATapFocusesItAndTypedTextIsCommittedUpToTheCapInCharacters) {
  EXPECT_EQ(input.sink(), nullptr);
  EXPECT_TRUE(hint->active_self());
  Tap(field->owner());
  ASSERT_TRUE(field->focused());
  ASSERT_EQ(input.sink(), field);
  input.sink()->OnTextInput("ab\nc");  // a field holds one line
  EXPECT_EQ(field->text(), "abc");
  EXPECT_EQ(label->text, "abc");
  EXPECT_FALSE(hint->active_self());
  input.sink()->OnTextInput("おまつり");  // five characters in all, whatever their bytes
  EXPECT_EQ(field->text(), "abcおま");
  input.sink()->OnTextErase();
  input.sink()->OnTextErase();
  EXPECT_EQ(field->text(), "abc");
  EXPECT_EQ(changes, (std::vector<std::string>{"abc", "abcおま", "abcお", "abc"}));
}

TEST_F(TextFieldTest, TheCompositionIsShownButOnlyCommittedTextCounts) {
  Tap(field->owner());
  input.sink()->OnTextInput("a");
  input.sink()->OnTextComposition("まつ", 1);
  EXPECT_EQ(field->text(), "a");
  EXPECT_EQ(field->composition(), "まつ");
  EXPECT_EQ(label->text, "aまつ");
  input.sink()->OnTextErase();  // the input method erases inside its composition
  EXPECT_EQ(field->text(), "a");
  Frames(1);
  // The caret sits inside the composition (after one character), which is underlined.
  const auto& items = engine.gui().items();
  ASSERT_EQ(items.size(), 2u);
  const Vec2 c = engine.UIToScreen({0, 0});
  const float left = c.x - 300;
  const DrawItem& underline = items[0];
  EXPECT_NEAR(underline.center.x - underline.size.x / 2, left + 20, 0.5);  // after "a"
  EXPECT_NEAR(underline.size.x, 80, 0.5);                                  // two wide characters
  const DrawItem& caret = items[1];
  EXPECT_NEAR(caret.center.x - caret.size.x / 2, left + 20 + 40, 0.5);
  input.sink()->OnTextInput("祭");
  EXPECT_EQ(field->text(), "a祭");
  EXPECT_EQ(field->composition(), "");
  EXPECT_EQ(changes, (std::vector<std::string>{"a", "a祭"}));
}

TEST_F(TextFieldTest, TheFocusGoesWithAPressElsewhereOrWhenTheFieldIsHidden) {
  Tap(field->owner());
  input.sink()->OnTextComposition("か", 1);
  Tap(*other);
  EXPECT_FALSE(field->focused());
  EXPECT_EQ(input.sink(), nullptr);
  EXPECT_EQ(label->text, "") << "an unfinished composition is dropped";
  Frames(1);
  EXPECT_TRUE(engine.gui().items().empty()) << "no caret without the focus";
  Tap(field->owner());
  ASSERT_TRUE(field->focused());
  field->owner().SetActive(false);
  Frames(1);
  EXPECT_FALSE(field->focused());
  EXPECT_EQ(input.sink(), nullptr);
  // Hidden, it takes no focus at all.
  field->Focus();
  EXPECT_FALSE(field->focused());
}

TEST_F(TextFieldTest, SetTextCapsAndTellsOnlyOfChanges) {
  field->SetText("hello world");
  field->SetText("hello");
  EXPECT_EQ(field->text(), "hello");
  EXPECT_EQ(changes, (std::vector<std::string>{"hello"}));
  Tap(field->owner());
  input.sink()->OnTextInput("!");
  EXPECT_EQ(field->text(), "hello") << "full";
}

}  // namespace
}  // namespace qm
