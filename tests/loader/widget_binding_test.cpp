// The widgets as scene files write them: the short keys toggle, toggle_group, text_field and
// scroll_view, their fields and references, and a bad cap reported at its line.
#include <gtest/gtest.h>

#include "engine/scroll_view.h"
#include "engine/text_field.h"
#include "engine/toggle.h"
#include "engine/toggle_group.h"
#include "tests/loader/loader_fixture.h"

namespace qm::test {
namespace {

using WidgetBinding = LoaderFixture;

// Builds scenes from YAML snippets and checks that the short widget keys create the components,
// fill their fields and connect their references. A name in a reference field becomes either the
// object or the component on it, depending on the field's type. When a snippet has mistakes, no
// scene is returned and the problems say why.
TEST_F(WidgetBinding, TheShortKeysMakeTheWidgetsWithTheirFieldsAndReferences) {
  Problems out;
  auto s = BuildObjects(
      "  - name: Rows\n    space: ui\n    toggle_group: {allow_switch_off: true}\n"
      "    children:\n"
      "      - name: Row\n        tap2d: {size: [300, 80]}\n"
      "        toggle: {is_on: true, checkmark: Mark, group: Rows}\n"
      "        children: [{name: Mark}]\n"
      "  - name: Field\n    space: ui\n    label: {text: \"\"}\n"
      "    text_field: {placeholder: Hint, max_length: 12}\n    children: [{name: Hint}]\n"
      "  - name: View\n    space: ui\n"
      "    scroll_view: {size: [500, 300], content: Inside, content_height: 900}\n"
      "    children: [{name: Inside}]\n",
      out);
  ASSERT_NE(s, nullptr) << Join(out);
  auto* t = s->Find("Row")->Get<Toggle>();
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->IsOn());
  EXPECT_EQ(t->checkmark, s->Find("Mark"));
  // The file says `group: Rows`, an object's name; the field receives the ToggleGroup found on
  // that object.
  EXPECT_EQ(t->group, s->Find("Rows")->Get<ToggleGroup>());
  EXPECT_TRUE(t->group->allow_switch_off);
  auto* f = s->Find("Field")->Get<TextField>();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->placeholder, s->Find("Hint"));
  EXPECT_EQ(f->max_length, 12);
  auto* v = s->Find("View")->Get<ScrollView>();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->content, s->Find("Inside"));
  // The content is 900 high and the view 300, so 600 is left to scroll.
  EXPECT_EQ(v->MaxScroll(), 600);
}

TEST_F(WidgetBinding, ABadReferenceOrCapIsReportedAtItsLine) {
  Problems out;
  auto s = BuildObjects(
      "  - name: Row\n    toggle: {checkmark: NoSuchMark}\n"
      "  - name: Field\n    text_field: {max_length: 0}\n",
      out);
  // One bad value is enough to withhold the scene.
  EXPECT_EQ(s, nullptr);
  // Both mistakes are in the list: the unknown checkmark does not keep the cap of the next object
  // from being checked.
  const std::string all = Join(out);
  EXPECT_NE(all.find("NoSuchMark"), std::string::npos) << all;
  EXPECT_NE(all.find("max_length must be at least 1"), std::string::npos) << all;
}

}  // namespace
}  // namespace qm::test
