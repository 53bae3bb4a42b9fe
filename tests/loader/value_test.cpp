// The YAML reader's tree: what a key given twice becomes under each rule.
#include <gtest/gtest.h>

#include "loader/value.h"

namespace qm {
namespace {

// Parses one text with a repeated key at two depths, once refusing repeats and once keeping them.
constexpr const char* kTwice = "a: 1\nb: {c: 2, c: 3}\na: 4\n";

TEST(YamlValue, ARepeatedKeyIsRefusedWithItsLine) {
  Value v;
  Problems problems;
  EXPECT_FALSE(ParseYaml(kTwice, "x.yaml", &v, problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].ToString(), "x.yaml:2: key 'c' is given twice");
}

TEST(YamlValue, AKeptRepeatedKeyIsASecondEntryBehindTheFirst) {
  Value v;
  Problems problems;
  ASSERT_TRUE(ParseYaml(kTwice, "x.yaml", &v, problems, RepeatedKeys::Keep));
  EXPECT_TRUE(problems.empty());
  ASSERT_EQ(v.entries.size(), 3u);
  EXPECT_EQ(v.entries[2].key, "a");
  EXPECT_EQ(v.entries[2].line, 3);
  // Get finds the first entry; the kept second one is reached through `entries`.
  EXPECT_EQ(v.Get("a")->text, "1");
  const Value* b = v.Get("b");
  ASSERT_EQ(b->entries.size(), 2u);
  EXPECT_EQ(b->Get("c")->text, "2");
  EXPECT_EQ(b->entries[1].value.text, "3");
}

}  // namespace
}  // namespace qm
