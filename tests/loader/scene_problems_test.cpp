// Broken scene files, one per kind of problem: the build refuses the scene and the problem names
// the file, the line and the offending name.
#include <gmock/gmock.h>

#include "loader_fixture.h"

namespace qm::test {
namespace {

struct BrokenCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> files;  // besides the base texts
  std::string file;                                        // where the problem must point
  int line;
  std::string name;  // must appear in the message
};

// The scene file of most cases: "scene: S" and its objects from line 3 on.
std::pair<std::string, std::string> Scene(const std::string& objects) {
  // The pair is a path and its text, the form that the `files` of a case and ContentDir::Write
  // use.
  return {"scenes/S.yaml", "scene: S\nobjects:\n" + objects};
}

const std::vector<BrokenCase> kCases = {
    {"yaml syntax",
     {Scene("  - name: A\n    position: [1, 2\n  - name: B\n")},
     "scenes/S.yaml",
     5,
     "YAML"},
    {"unknown object key", {Scene("  - name: A\n    colour: red\n")}, "scenes/S.yaml", 4, "colour"},
    {"unknown component type",
     {Scene("  - name: A\n    components:\n      - type: Nope\n")},
     "scenes/S.yaml",
     5,
     "Nope"},
    {"unknown component field",
     {Scene("  - name: A\n    sprite: {nme: lamp}\n")},
     "scenes/S.yaml",
     4,
     "nme"},
    {"field of wrong type",
     {Scene("  - name: A\n    tap2d:\n      depth: deep\n")},
     "scenes/S.yaml",
     5,
     "depth"},
    {"vector of wrong type",
     {Scene("  - name: A\n    position: [1, a]\n")},
     "scenes/S.yaml",
     4,
     "position"},
    {"bad colour",
     {Scene("  - name: A\n    sprite: {color: \"#12345\"}\n")},
     "scenes/S.yaml",
     4,
     "color"},
    {"bad enum value",
     {Scene("  - name: A\n    components:\n      - type: Probe\n        fields: {mode: sleepy}\n")},
     "scenes/S.yaml",
     6,
     "sleepy"},
    {"reference to no object",
     {Scene("  - name: A\n    components:\n      - type: Probe\n        fields:\n"
            "          target: Ghost\n")},
     "scenes/S.yaml",
     7,
     "Ghost"},
    {"reference to an object without the component",
     {Scene("  - name: A\n    components:\n      - type: Probe\n        fields:\n"
            "          sprite: A\n")},
     "scenes/S.yaml",
     7,
     "Sprite"},
    {"ambiguous reference",
     {Scene("  - name: P\n    children: [{name: Twin}]\n  - name: Q\n    children: [{name: Twin}]\n"
            "  - name: A\n    components:\n      - type: Probe\n        fields: {target: Twin}\n")},
     "scenes/S.yaml",
     10,
     "Twin"},
    {"path that names no child",
     {Scene("  - name: P\n    children: [{name: Kid}]\n  - name: A\n    components:\n"
            "      - type: Probe\n        fields: {target: P/Kit}\n")},
     "scenes/S.yaml",
     8,
     "P/Kit"},
    {"unknown method",
     {Scene("  - name: A\n    components:\n      - type: Probe\n        fields:\n"
            "          on_go:\n            - Probe.Nope\n")},
     "scenes/S.yaml",
     8,
     "Nope"},
    {"bad fixed argument",
     {Scene("  - name: A\n    components:\n      - type: Probe\n        fields:\n"
            "          on_go:\n            - Probe.Count: many\n")},
     "scenes/S.yaml",
     8,
     "many"},
    {"bad SetActive argument",
     {Scene("  - name: A\n    button:\n      on_click:\n        - A.SetActive: maybe\n")},
     "scenes/S.yaml",
     6,
     "maybe"},
    {"call to a type the scene lacks",
     {Scene("  - name: A\n    button:\n      on_click:\n        - DemoController.BtnLight\n")},
     "scenes/S.yaml",
     6,
     "DemoController"},
    {"call to an object lacking the type",
     {Scene("  - name: A\n    button:\n      on_click:\n        - \"A:Tween.PlayForward\"\n")},
     "scenes/S.yaml",
     6,
     "Tween"},
    {"call to an unknown type",
     {Scene("  - name: A\n    button:\n      on_click:\n        - \"A:Nope.Go\"\n")},
     "scenes/S.yaml",
     6,
     "Nope"},
    {"object method other than SetActive",
     {Scene("  - name: A\n    button:\n      on_click:\n        - A.Destroy\n")},
     "scenes/S.yaml",
     6,
     "Destroy"},
    {"duplicate child under unique_children",
     {Scene("  - name: Ups\n    unique_children: true\n    children:\n      - name: Up_Box\n"
            "      - name: Up_Door\n      - name: Up_Box\n")},
     "scenes/S.yaml",
     8,
     "Up_Box"},
    {"duplicate child asked for by a component",
     {Scene("  - name: Ups\n    components: [{type: Probe, fields: {unique: true}}]\n"
            "    children:\n      - name: Up_Box\n      - name: Up_Box\n")},
     "scenes/S.yaml",
     7,
     "Up_Box"},
    {"missing include",
     {Scene("  - name: A\n  - include: shared/none.yaml\n")},
     "scenes/S.yaml",
     4,
     "shared/none.yaml"},
    {"problem inside an included file",
     {Scene("  - include: shared/p.yaml\n"),
      {"shared/p.yaml", "objects:\n  - name: P\n    siz: 1\n"}},
     "shared/p.yaml",
     3,
     "siz"},
    {"unknown string key",
     {Scene("  - name: A\n    label: {text: \"@nokey\"}\n")},
     "scenes/S.yaml",
     4,
     "@nokey"},
    {"unknown text event",
     {Scene("  - name: A\n    components: [{type: Probe, fields: {text: Nobody}}]\n")},
     "scenes/S.yaml",
     4,
     "Nobody"},
    {"scene name differs from the file",
     {{"scenes/S.yaml", "scene: T\nobjects: []\n"}},
     "scenes/S.yaml",
     1,
     "T"},
    {"duplicate key", {Scene("  - name: A\n    name: B\n")}, "scenes/S.yaml", 4, "name"},
    {"object without a name", {Scene("  - position: [1, 2]\n")}, "scenes/S.yaml", 3, "name"},
    {"unknown tween kind",
     {Scene("  - name: A\n    tweens:\n      - {kind: spin}\n")},
     "scenes/S.yaml",
     5,
     "spin"},
    {"unknown field in a list record",
     {Scene("  - name: A\n    components:\n      - type: Probe\n        fields:\n"
            "          settings:\n            - {obj: A, nmae: x}\n")},
     "scenes/S.yaml",
     8,
     "nmae"},
    {"a NUL in a label's text",
     {Scene("  - name: A\n    label: {text: \"Open\\0 the gate\"}\n")},
     "scenes/S.yaml",
     4,
     "control character U+0000"},
    {"a label's text past 4000 characters",
     {Scene("  - name: A\n    label: {text: " + std::string(4001, 'a') + "}\n")},
     "scenes/S.yaml",
     4,
     "4001 characters"},
};

// LoaderFixture already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class BrokenScene : public LoaderFixture, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenScene, IsRefusedWithFileLineAndName) {
  const BrokenCase& c = GetParam();
  // Valid texts are in place for each case, so a problem about a missing key or event comes from
  // the case and not from an empty text folder.
  content.Write("text/en/base.yaml",
                "events:\n  Hello:\n    - {character: System, text: hi}\n    - End\n"
                "strings:\n  greet: Hello\n");
  // Written after the base texts, so a case could replace them by naming the same path.
  for (const auto& [rel, text] : c.files) content.Write(rel, text);
  Problems out;
  auto scene = BuildFrom("S", out);
  EXPECT_EQ(scene, nullptr);
  // Ends the test before the search, since a refusal without any problem is a failure of its own
  // kind.
  ASSERT_FALSE(out.empty());
  // One problem has to match in file, line and name together. Others may stand beside it, because
  // a fault can cause further complaints.
  bool found = false;
  for (const Problem& p : out)
    if (p.file == c.file && p.line == c.line && p.message.find(c.name) != std::string::npos)
      found = true;
  // Prints the wanted place next to what was reported, which is usually enough to correct a
  // miscounted line in the table.
  EXPECT_TRUE(found) << "want " << c.file << ":" << c.line << " naming '" << c.name << "', got:\n"
                     << Join(out);
}

// Test names may hold only letters, digits and underscores, so "a NUL in a label's text" becomes
// a_NUL_in_a_label_s_text. Two descriptions that differ just in punctuation would end up with the
// same name, which GoogleTest rejects.
INSTANTIATE_TEST_SUITE_P(Kinds, BrokenScene, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string n = info.param.what;
  // The cast is needed because isalnum is undefined for negative values, which a plain char may
  // hold.
  for (char& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

// Mixes an unknown field, an unresolved reference and a wrong type over two objects. Binding has
// to go on after a fault, and references must still be checked although the scene is already lost;
// stopping early would hide Ghost or B's depth.
TEST_F(LoaderFixture, EveryProblemOfAFileIsReportedNotOnlyTheFirst) {
  Problems out;
  auto scene = BuildObjects(
      "  - name: A\n    sprite: {nme: x}\n    components: [{type: Probe, fields: {target: "
      "Ghost}}]\n"
      "  - name: B\n    tap2d: {depth: deep}\n",
      out);
  EXPECT_EQ(scene, nullptr);
  // Looks for the three names without fixing the order in which they are reported.
  EXPECT_THAT(Join(out),
              ::testing::AllOf(::testing::HasSubstr("nme"), ::testing::HasSubstr("Ghost"),
                               ::testing::HasSubstr("deep")));
}

TEST_F(LoaderFixture, ProblemPrintsAsFileLineMessage) {
  EXPECT_EQ((Problem{"scenes/S.yaml", 12, "bad"}).ToString(), "scenes/S.yaml:12: bad");
  EXPECT_EQ((Problem{"text/en", 0, "none"}).ToString(), "text/en: none");
}

TEST_F(LoaderFixture, UnknownSceneIsAProblemNotACrash) {
  Problems out;
  // No file was written for this name, so the build has to return null and put the name into a
  // problem.
  EXPECT_EQ(BuildFrom("Nowhere", out), nullptr);
  EXPECT_THAT(Join(out), ::testing::HasSubstr("Nowhere"));
}

// Both rounds use one library, so the second meets whatever the first kept about the scene. It
// must report the fault again and not hand out a half-read record or fail without a word.
TEST_F(LoaderFixture, BrokenSceneStaysRefusedOnEveryBuild) {
  content.Write("scenes/S.yaml", "scene: S\nobjects:\n  - name: A\n    colour: red\n");
  ContentLibrary lib(registry, content.path(), "en");
  // Problems from loading go into their own list, so the counts below cover just the builds.
  Problems load;
  lib.Load(load);
  for (int i = 0; i < 2; ++i) {
    // A new list per round: one entry each time shows that the problem is neither lost nor doubled
    // on the second build.
    Problems out;
    EXPECT_EQ(lib.Build(engine, "S", out), nullptr);
    EXPECT_EQ(out.size(), 1u) << Join(out);
  }
}

}  // namespace
}  // namespace qm::test
