// What a text entry may hold: its length, its tags, what they grow it to, and no control
// characters; each refusal names the file and line.
#include <gtest/gtest.h>

#include <string>

#include "loader/text_files.h"
#include "loader/value.h"

namespace qm {
namespace {

// Feeds generated YAML through ParseYaml and then ParseTextFile, and checks which entries and
// strings are refused and how the problem is worded. FileWithEntry sets one entry at a fixed line,
// so the table has to vary the entry alone. ParseYaml must succeed first, which means that a
// problem found afterwards comes from the text rules and not from the YAML syntax. A refused entry
// takes its event with it, while a refused string leaves its neighbours loaded.
std::string Repeat(std::string_view piece, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += piece;
  return s;
}

// A text file whose event "E" has one entry (`entry`, the inside of a flow map) on line 15.
std::string FileWithEntry(const std::string& entry) {
  std::string s = "strings:\n";
  for (int i = 2; i < 13; ++i) s += "  s" + std::to_string(i) + ": fine\n";
  return s + "events:\n  E:\n    - {character: Sister, " + entry + "}\n    - End\n";
}

std::string Tags(size_t n, const std::string& tag) {
  std::string s = "tags: [";
  for (size_t i = 0; i < n; ++i) s += (i ? ", " : "") + tag;
  return s + "]";
}

struct Case {
  const char* what;
  std::string file;
  const char* message;  // empty: the file loads
};

TEST(TextLimits, EntriesPastALimitOrWithControlCharactersAreRefusedAtTheirLine) {
  const std::string doubling = "{target: x, tag_code: \"[ff0000]x\"}";
  // Lengths count characters, not bytes: 4,000 of あ are 12,000 bytes in UTF-8 and still load. The
  // sixteen-tag row is within the tag limit and its text is one character, so the size after the
  // tags go in is what refuses it. Escapes have doubled backslashes so that the YAML reader, not
  // C++, turns them into control characters.
  const Case cases[] = {
      {"a megabyte of text", FileWithEntry("text: " + Repeat("word ", 200000) + "end"),
       "the text is 1000003 characters long; a text holds at most 4000"},
      {"4,000 Japanese characters", FileWithEntry("text: " + Repeat("あ", 4000)), ""},
      {"4,001 characters", FileWithEntry("text: " + Repeat("a", 4001)), "is 4001 characters long"},
      {"nineteen tags", FileWithEntry("text: x, " + Tags(19, doubling)),
       "an entry holds at most 16 tags"},
      {"sixteen tags that double the text each", FileWithEntry("text: x, " + Tags(16, doubling)),
       "with its tags put in, the text would be longer than 65536 bytes"},
      {"two tags that mark a word", FileWithEntry("text: a red box, " + Tags(2, doubling)), ""},
      {"a tag target past 200 bytes",
       FileWithEntry("text: x, tags: [{target: " + Repeat("t", 201) + ", tag_code: \"[f00]\"}]"),
       "a tag's 'target' is longer than 200 bytes"},
      {"a NUL", FileWithEntry("text: \"before\\0after\""),
       "the text holds the control character U+0000 (character 7)"},
      {"a bell", FileWithEntry("text: \"ding\\adong\""), "control character U+0007"},
      {"a carriage return", FileWithEntry("text: \"one\\rtwo\""), "control character U+000D"},
      {"a C1 control", FileWithEntry("text: \"one\\x85two\""), "control character U+0085"},
      {"a control in a tag", FileWithEntry("text: x, tags: [{target: \"x\\0\", tag_code: a}]"),
       "a tag's 'target' holds the control character U+0000"},
      {"line feeds and tabs", FileWithEntry("text: \"one\\ntwo\\tthree\""), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Value root;
    Problems problems;
    ASSERT_TRUE(ParseYaml(c.file, "text/en/a.yaml", &root, problems)) << problems[0].ToString();
    LanguageTexts texts;
    ParseTextFile(root, "text/en/a.yaml", texts, problems);
    if (!*c.message) {
      EXPECT_TRUE(problems.empty()) << problems[0].ToString();
      EXPECT_EQ(texts.events.size(), 1u);
      continue;
    }
    ASSERT_EQ(problems.size(), 1u) << problems[1].ToString();
    EXPECT_EQ(problems[0].file, "text/en/a.yaml");
    EXPECT_EQ(problems[0].line, 15);
    EXPECT_NE(problems[0].message.find(c.message), std::string::npos) << problems[0].message;
    // The event's `End` entry was fine, yet the event is dropped whole.
    EXPECT_TRUE(texts.events.empty());
  }
}

TEST(TextLimits, StringsAreCheckedLikeTexts) {
  Value root;
  Problems problems;
  ASSERT_TRUE(ParseYaml(
      "strings:\n  ok: \"tab\\there\"\n  bad: \"nul\\0\"\n  long: " + Repeat("b", 4001) + "\n",
      "text/en/s.yaml", &root, problems));
  LanguageTexts texts;
  ParseTextFile(root, "text/en/s.yaml", texts, problems);
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0].ToString(),
            "text/en/s.yaml:3: string 'bad' holds the control character U+0000 (character 4); a "
            "text may hold line feeds and tabs only");
  EXPECT_EQ(problems[1].ToString(),
            "text/en/s.yaml:4: string 'long' is 4001 characters long; a text holds at most 4000");
  EXPECT_EQ(texts.strings.count("ok"), 1u);
  EXPECT_EQ(texts.strings.count("bad"), 0u);
}

}  // namespace
}  // namespace qm
