// The YAML reader's limits: hostile nesting, aliases and sizes stop early with a problem naming
// the file and line, and what real content writes still reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "loader/value.h"

namespace qm {
namespace {

// Builds YAML that is small to write but costly to read, and checks that ParseYaml gives up with
// exactly one problem at the right line. Separate limits cover nesting depth, the number of
// aliases, the bytes that anchors and aliases copy, the values in a file and the size of the file.
// Texts just inside a limit are parsed as well, so that tightening a limit by accident shows.
// ParseYaml adds to the Problems it is given, so a test that reuses the list clears it between
// parses.
std::string Repeat(std::string_view piece, int n) {
  std::string s;
  s.reserve(piece.size() * n);
  for (int i = 0; i < n; ++i) s += piece;
  return s;
}

// A scene's objects each holding the next under `children:`, `levels` objects deep (about 700 KB
// for 30,000), one object a line.
std::string NestedObjects(int levels) {
  return "objects: [\n" + Repeat("{name: o, children: [\n", levels) + "{name: leaf}" +
         Repeat("]}", levels) + "]\n";
}

struct Refused {
  const char* what;
  std::string text;
  int line;             // the line the problem names
  const char* message;  // a part of its message
};

TEST(YamlLimits, HostileTextsAreRefusedAtTheirLine) {
  // The million brackets are not closed, so the depth must be refused on the way in, before the
  // missing ends matter. In the alias row the anchored list reads well where it is defined; it is
  // too deep only when added to the brackets around `*deep`.
  const Refused cases[] = {
      {"objects nested 30,000 deep", NestedObjects(30000), 33, "nest deeper than 64 levels"},
      {"a flow map nested 10,000 deep", Repeat("{a: ", 10000) + "1" + Repeat("}", 10000), 1,
       "nest deeper than 64 levels"},
      {"a flow list nested a million deep", Repeat("[", 1000000), 1, "nest deeper than 64 levels"},
      {"65 levels", Repeat("[", 65) + Repeat("]", 65), 1, "nest deeper than 64 levels"},
      {"an alias pasted below its own depth",
       "a: &deep " + Repeat("[", 40) + Repeat("]", 40) +
           "\nb: [[[[[[[[[[[[[[[[[[[[[[[[*deep]]]]]]]]]]]]]]]]]]]]]]]]\n",
       2, "alias '*deep': lists and maps nest deeper"},
      {"an unknown alias", "a: 1\nb: *nothing\n", 2, "unknown alias '*nothing'"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.what);
    Value v;
    Problems problems;
    EXPECT_FALSE(ParseYaml(c.text, "scenes/X.yaml", &v, problems));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].file, "scenes/X.yaml");
    EXPECT_EQ(problems[0].line, c.line);
    EXPECT_NE(problems[0].message.find(c.message), std::string::npos) << problems[0].message;
  }
}

TEST(YamlLimits, SixtyFourLevelsAndSharedAnchorsStillRead) {
  Value v;
  Problems problems;
  ASSERT_TRUE(ParseYaml(Repeat("[", 63) + "[x]" + Repeat("]", 63), "a.yaml", &v, problems));
  const Value* at = &v;
  // 63 steps go from the outermost list to the 64th, which holds the `x`.
  for (int i = 0; i < 63; ++i) at = &at->items.at(0);
  EXPECT_EQ(at->items.at(0).text, "x");

  ASSERT_TRUE(ParseYaml("base: &b {x: 1, y: [2, 3]}\nc: *b\nd: *b\n", "a.yaml", &v, problems));
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(v.Get("d")->Get("y")->items.at(1).text, "3");
  EXPECT_EQ(v.Get("d")->line, 3);
}

// Each level's anchor is a list of ten aliases to the level below: copied in full, eight levels
// come to a hundred million values.
std::string NestedAliases(int levels) {
  std::string s = "l0: &l0 [lol, lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
  for (int i = 1; i <= levels; ++i) {
    s += "l" + std::to_string(i) + ": &l" + std::to_string(i) + " [";
    // Level 1 reads `l1: &l1 [*l0, *l0, ...]` with ten aliases, so every level multiplies the
    // values by ten while adding one short line.
    for (int k = 0; k < 10; ++k) s += (k ? ", *l" : "*l") + std::to_string(i - 1);
    s += "]\n";
  }
  return s;
}

TEST(YamlLimits, AliasesCopyOnlySoMuch) {
  Value v;
  Problems problems;
  // A line past the budget is named; far below the eighth.
  EXPECT_FALSE(ParseYaml(NestedAliases(8), "scenes/Laughs.yaml", &v, problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_LE(problems[0].line, 9);
  EXPECT_NE(problems[0].message.find("anchors and aliases copy more than 4 MB"), std::string::npos)
      << problems[0].message;

  problems.clear();
  std::string many = "a: &a 1\nb: [";
  // The loop includes the limit itself and so writes one alias too many. Each copies a single
  // short value, which leaves the count, not the copied bytes, as the limit that is hit.
  for (size_t i = 0; i <= kMaxYamlAliases; ++i) many += i ? ", *a" : "*a";
  many += "]\n";
  EXPECT_FALSE(ParseYaml(many, "scenes/Many.yaml", &v, problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].line, 2);
  EXPECT_NE(problems[0].message.find("more than 10000 aliases"), std::string::npos);

  // Anchors on every level of a deep list copy what each holds.
  problems.clear();
  std::string anchored = "[";
  // With the outer list this is 61 levels, inside the depth limit. Each of the 60 anchors holds
  // all 10,001 numbers, so the copies add up although no alias is used.
  for (int i = 0; i < 60; ++i) anchored += "&a" + std::to_string(i) + " [";
  for (int i = 0; i < 10000; ++i) anchored += "1,";
  anchored += "1" + Repeat("]", 61) + "\n";
  EXPECT_FALSE(ParseYaml(anchored, "scenes/Anchors.yaml", &v, problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].message.find("anchors and aliases copy more than 4 MB"), std::string::npos)
      << problems[0].message;

  problems.clear();
  EXPECT_TRUE(ParseYaml(NestedAliases(2), "scenes/Fine.yaml", &v, problems));
  EXPECT_EQ(v.Get("l2")->items.at(9).items.at(9).items.at(9).text, "lol");
}

TEST(YamlLimits, AFileOfAHundredThousandValuesIsRefusedWhereItPassesThem) {
  std::string many = "a:\n";
  for (int i = 0; i < 120000; ++i) many += "- 1\n";
  Value v;
  Problems problems;
  EXPECT_FALSE(ParseYaml(many, "scenes/Many.yaml", &v, problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].ToString(), "scenes/Many.yaml:99999: more than 100000 values in one file");
}

TEST(YamlLimits, AFileOverEightMegabytesIsRefusedUnread) {
  const std::string big(kMaxYamlFileBytes + 1, ' ');
  Value v;
  Problems problems;
  EXPECT_FALSE(ParseYaml(big, "scenes/Big.yaml", &v, problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].ToString(),
            "scenes/Big.yaml: the file is 8388609 bytes; a content file holds at most 8 MB");

  const auto path =
      std::filesystem::temp_directory_path() /
      ("qm_big_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".yaml");
  { std::ofstream(path) << "a: 1\n"; }
  // The stream above is a temporary, closed at its semicolon, so the text is on disk before the
  // file is stretched. Ten bytes past the limit give the 8388618 in the message.
  std::filesystem::resize_file(path, kMaxYamlFileBytes + 10);  // sparse: cheap to make
  problems.clear();
  EXPECT_FALSE(ParseYamlFile(path, "scenes/Big.yaml", &v, problems));
  // Done before the ASSERT below, which would leave the test early and the file behind.
  std::filesystem::remove(path);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].message.find("8388618 bytes"), std::string::npos);
}

TEST(YamlLimits, BytesThatAreNotUtf8AreReportedAtTheirLine) {
  std::string text;
  for (int i = 1; i < 15; ++i) text += "k" + std::to_string(i) + ": fine\n";
  for (const std::string bad : {"\xff", "\xc3", "\xe3\x81", "\xed\xa0\x80"}) {
    SCOPED_TRACE(bad.size());
    Value v;
    Problems problems;
    EXPECT_FALSE(ParseYaml(text + "k15: caf" + bad + "\nk16: x\n", "text/en/a.yaml", &v, problems));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].line, 15) << problems[0].ToString();
  }
}

}  // namespace
}  // namespace qm
