// Shared pieces spliced into scenes: where they land, nesting, cycles, and the parse cache.
#include <gmock/gmock.h>

#include "loader/scene_records.h"
#include "loader_fixture.h"

namespace qm::test {
namespace {

using ::testing::HasSubstr;

// Checks what `include` entries do to the object tree: order and nesting, `with` values, `add`
// lists, cycles, size limits and caching. Tests write pieces under shared/ and a scene under
// scenes/, then build through BuildFrom, which reads the files anew with its own library; the
// caching test keeps one library across builds instead. ChildNames lists an object's direct
// children in order, which shows where a piece landed. Refused scenes are checked by the file,
// line and message of the problem, since it may belong to a piece and not to the scene.
std::vector<std::string> ChildNames(const Object& o) {
  std::vector<std::string> n;
  for (const auto& c : o.children()) n.push_back(c->name());
  return n;
}

TEST_F(LoaderFixture, IncludeSplicesObjectsWhereItStandsAndNests) {
  // Paths in an include start at the content folder, not at the including file: a piece in shared/
  // still writes "shared/..." for its neighbour.
  content.Write(
      "shared/town.yaml",
      "objects:\n  - name: Sc00\n    children:\n      - include: shared/sc00_things.yaml\n"
      "  - name: Sc01\n");
  content.Write("shared/sc00_things.yaml", "objects:\n  - name: Sc00_Lamp\n  - name: Sc00_Box\n");
  content.Write("shared/ui.yaml", "objects:\n  - name: Toolbar\n");
  content.Write("scenes/S.yaml",
                "scene: S\nobjects:\n  - name: First\n  - include: shared/town.yaml\n"
                "  - name: UI\n    space: ui\n    children:\n      - include: shared/ui.yaml\n"
                "  - name: Last\n");
  Problems out;
  auto s = BuildFrom("S", out);
  ASSERT_NE(s, nullptr) << Join(out);
  // No object stands for the include itself: Sc00 and Sc01 are direct children of the root,
  // between their written neighbours.
  EXPECT_THAT(ChildNames(s->root()), ::testing::ElementsAre("First", "Sc00", "Sc01", "UI", "Last"));
  EXPECT_THAT(ChildNames(*s->Find("Sc00")), ::testing::ElementsAre("Sc00_Lamp", "Sc00_Box"));
  // A piece takes the space of the place it is included in.
  EXPECT_EQ(s->Find("Toolbar")->space(), Space::UI);
  EXPECT_EQ(s->Find("Sc00_Box")->space(), Space::World);
}

TEST_F(LoaderFixture, IncludeWithPutsItsValuesIntoThePieceAndReportsOnesItLacks) {
  // A placeholder can be part of a longer text, as in the picture's name, or the whole value, as
  // in `size`. In the second case the value keeps its own shape, so a list arrives as a list and
  // can fill a Vec2.
  content.Write("shared/card.yaml",
                "objects:\n  - name: \"${item}\"\n    children:\n"
                "      - name: \"${item}_Picture\"\n"
                "        sprite: {name: \"${item}\", size: \"${size}\"}\n");
  content.Write("scenes/S.yaml",
                "scene: S\nobjects:\n"
                "  - {include: shared/card.yaml, with: {item: item_cup_01, size: [2.0, 3.0]}}\n"
                "  - {include: shared/card.yaml, with: {item: item_pen_01, size: [1.0, 1.0]}}\n");
  Problems out;
  auto s = BuildFrom("S", out);
  ASSERT_NE(s, nullptr) << Join(out);
  Object* pic = s->Find("item_cup_01_Picture");
  ASSERT_NE(pic, nullptr);
  ASSERT_NE(pic->Get<Sprite>(), nullptr);
  EXPECT_EQ(pic->Get<Sprite>()->sprite_name, "item_cup_01");
  EXPECT_EQ(pic->Get<Sprite>()->size, (Vec2{2.0f, 3.0f}));
  // The second use of the piece must see its own values; anything the first use left behind would
  // name this object item_cup_01_Picture again.
  EXPECT_NE(s->Find("item_pen_01_Picture"), nullptr);

  content.Write("scenes/T.yaml",
                "scene: T\nobjects:\n  - {include: shared/card.yaml, with: {size: [1, 1]}}\n");
  // A separate list keeps the result of the first scene out of this check.
  Problems bad;
  EXPECT_EQ(BuildFrom("T", bad), nullptr);
  EXPECT_THAT(Join(bad), HasSubstr("scenes/T.yaml:3: include: no text value for '${item}'"));
}

TEST_F(LoaderFixture, IncludeCycleIsReportedAtTheIncludeThatClosesIt) {
  content.Write("shared/a.yaml", "objects:\n  - name: A\n  - include: shared/b.yaml\n");
  content.Write("shared/b.yaml",
                "objects:\n  - name: B\n    children:\n"
                "      - include: shared/a.yaml\n");
  content.Write("scenes/S.yaml", "scene: S\nobjects:\n  - include: shared/a.yaml\n");
  Problems out;
  EXPECT_EQ(BuildFrom("S", out), nullptr);
  // Exactly one problem: the files further up the chain must not each add their own while the
  // failure travels back.
  ASSERT_EQ(out.size(), 1u) << Join(out);
  EXPECT_EQ(out[0].file, "shared/b.yaml");
  EXPECT_EQ(out[0].line, 4);
  EXPECT_THAT(out[0].message, HasSubstr("cycle"));
  EXPECT_THAT(out[0].message, HasSubstr("shared/a.yaml"));
}

// The scene's own file counts as open while its objects are read, so a cycle needs no shared
// piece.
TEST_F(LoaderFixture, SceneIncludingItselfIsACycle) {
  content.Write("scenes/S.yaml", "scene: S\nobjects:\n  - include: scenes/S.yaml\n");
  Problems out;
  EXPECT_EQ(BuildFrom("S", out), nullptr);
  EXPECT_THAT(Join(out), HasSubstr("scenes/S.yaml:3: include cycle"));
}

// Pieces each including the next (once, or ten times over) stop at a limit, reported where it is
// passed, instead of growing a tree too deep to walk or too large to hold.
TEST_F(LoaderFixture, IncludesNestAndMultiplyOnlySoFar) {
  struct Case {
    const char* what;
    int pieces;  // shared/p0.yaml ... each including the next
    int uses;    // includes of the next piece in each piece
    // The file and line where the limit is passed, which lies deep inside the pieces and not in
    // the scene.
    const char* file;
    int line;
    const char* message;
  };
  const Case cases[] = {
      {"a chain of twenty pieces", 20, 1, "shared/p15.yaml", 4, "deeper than 16 files"},
      {"ten includes at every level", 6, 10, "shared/p6.yaml", 2, "more than 20000 objects"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Writes p0 up to the last including piece. The second case overwrites the low numbers of the
    // first; this is harmless because BuildFrom starts each time with an empty cache.
    for (int i = 0; i < c.pieces; ++i) {
      std::string piece = "objects:\n  - name: P" + std::to_string(i) + "\n    children:\n";
      for (int k = 0; k < c.uses; ++k)
        piece += "      - include: shared/p" + std::to_string(i + 1) + ".yaml\n";
      content.Write("shared/p" + std::to_string(i) + ".yaml", piece);
    }
    // The last piece includes nothing, so without the limits both trees would be finite and build.
    content.Write("shared/p" + std::to_string(c.pieces) + ".yaml", "objects:\n  - name: End\n");
    // The number of uses makes the scene name differ between the cases: S1 and S10.
    const std::string scene = std::string("S") + std::to_string(c.uses);
    content.Write("scenes/" + scene + ".yaml",
                  "scene: " + scene + "\nobjects:\n  - include: shared/p0.yaml\n");
    Problems out;
    EXPECT_EQ(BuildFrom(scene, out), nullptr);
    // Many more includes would pass the limit as well, but reading stops at the first, so the list
    // holds a single entry.
    ASSERT_EQ(out.size(), 1u) << Join(out);
    EXPECT_EQ(out[0].file, c.file);
    EXPECT_EQ(out[0].line, c.line);
    EXPECT_THAT(out[0].message, HasSubstr(c.message));
  }
}

// The cycle check concerns files that are open inside one another. A piece that was finished under
// L may be opened again under R.
TEST_F(LoaderFixture, SamePieceTwiceIsNoCycle) {
  content.Write("shared/p.yaml", "objects:\n  - name: Part\n");
  content.Write("scenes/S.yaml",
                "scene: S\nobjects:\n  - name: L\n    children:\n"
                "      - include: shared/p.yaml\n  - name: R\n    children:\n"
                "      - include: shared/p.yaml\n");
  Problems out;
  auto s = BuildFrom("S", out);
  ASSERT_NE(s, nullptr) << Join(out);
  // Both copies are called Part, so each is looked up under its own parent; a search by bare name
  // could not show that there are two.
  EXPECT_NE(s->Find("L")->ChildNamed("Part"), nullptr);
  EXPECT_NE(s->Find("R")->ChildNamed("Part"), nullptr);
}

// Bell, in the piece, names Own, which comes later in the scene file, and Own names Bell. Neither
// could be resolved while the files are still being read in order, so references have to wait
// until the whole tree exists.
TEST_F(LoaderFixture, ReferencesReachIntoIncludedObjectsAndBack) {
  content.Write(
      "shared/p.yaml",
      "objects:\n  - name: Bell\n    components: [{type: Probe, fields: {target: Own}}]\n");
  content.Write("scenes/S.yaml",
                "scene: S\nobjects:\n  - include: shared/p.yaml\n  - name: Own\n"
                "    components: [{type: Probe, fields: {target: Bell}}]\n");
  Problems out;
  auto s = BuildFrom("S", out);
  ASSERT_NE(s, nullptr) << Join(out);
  EXPECT_EQ(s->Find("Bell")->Get<Probe>()->target, s->Find("Own"));
  EXPECT_EQ(s->Find("Own")->Get<Probe>()->target, s->Find("Bell"));
}

TEST_F(LoaderFixture, RecordsAreParsedOnceAndScenesRebuiltFromThem) {
  content.Write("shared/p.yaml", "objects:\n  - name: Part\n");
  content.Write("scenes/S.yaml", "scene: S\nobjects:\n  - include: shared/p.yaml\n");
  // BuildFrom would create a new library per call and with it an empty cache, so this test holds
  // one library for both builds.
  ContentLibrary lib(registry, content.path(), "en");
  Problems out;
  lib.Load(out);
  auto first = lib.Build(engine, "S", out);
  auto rec = lib.Record("S");
  // Changing the files after the first build changes nothing: the records are cached.
  content.Write("shared/p.yaml", "objects:\n  - name: Other\n");
  auto second = lib.Build(engine, "S", out);
  ASSERT_TRUE(first && second) << Join(out);
  // Compares the record itself, not its contents: a second parse would return a different one.
  EXPECT_EQ(lib.Record("S"), rec);
  EXPECT_NE(second->Find("Part"), nullptr);
  EXPECT_NE(first->Find("Part"), second->Find("Part"));  // separate live objects
  // The count covers Part from the included file, but neither the include entry nor the scene's
  // root.
  EXPECT_EQ(rec->object_count, 1u);
}

}  // namespace
}  // namespace qm::test

namespace qm::test {
namespace {

// A stage puts its own things into the shared town: "add" appends objects under named objects of
// the included tree (nested ones too), after what the shared file itself gives them.
TEST_F(LoaderFixture, IncludeAddsAStagesObjectsUnderNamedObjectsOfThePiece) {
  content.Write("shared/town.yaml",
                "objects:\n  - name: Town\n    children:\n      - name: Sc00\n        children:\n"
                "          - name: Sc00_Lamp\n      - name: Sc01\n  - name: Upscreen\n");
  content.Write("shared/extra.yaml", "objects:\n  - name: St01_FromPiece\n");
  // An `add` list takes the same entries as `objects`, includes among them, and keeps their order.
  content.Write("scenes/S.yaml",
                "scene: S\nobjects:\n  - include: shared/town.yaml\n    add:\n"
                "      Sc00:\n        - name: St01_Coffee\n"
                "      Upscreen:\n        - name: St01_Up\n        - include: shared/extra.yaml\n");
  Problems out;
  auto s = BuildFrom("S", out);
  ASSERT_NE(s, nullptr) << Join(out);
  // Sc00 is not at the top of the piece but under Town, and is still found by its name alone.
  EXPECT_THAT(ChildNames(*s->Find("Sc00")), ::testing::ElementsAre("Sc00_Lamp", "St01_Coffee"));
  EXPECT_THAT(ChildNames(*s->Find("Upscreen")),
              ::testing::ElementsAre("St01_Up", "St01_FromPiece"));
}

TEST_F(LoaderFixture, IncludeAddUnderANameThePieceLacksIsReportedAtItsLine) {
  content.Write("shared/town.yaml", "objects:\n  - name: Sc00\n");
  content.Write("scenes/S.yaml",
                "scene: S\nobjects:\n  - include: shared/town.yaml\n    add:\n"
                "      Sc99:\n        - name: Lost\n");
  Problems out;
  EXPECT_EQ(BuildFrom("S", out), nullptr);
  ASSERT_EQ(out.size(), 1u) << Join(out);
  EXPECT_EQ(out[0].file, "scenes/S.yaml");
  EXPECT_EQ(out[0].line, 5);
  EXPECT_THAT(out[0].message, ::testing::HasSubstr("'Sc99'"));
}

}  // namespace
}  // namespace qm::test
