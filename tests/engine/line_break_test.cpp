// Label line breaking: where lines end for English and Japanese text (punctuation that may not
// start or end a line, small kana, the long vowel mark), that each line takes all the width it can,
// hard line feeds, cuts inside a piece too long for the box, and colours across breaks. The
// measure is a fixed advance per character (ten units), so the expected lines are exact.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics_text.h"

namespace qm {
namespace {

// Ten units per character (a UTF-8 lead byte or an ASCII byte).
float Mono(std::string_view s) {
  float w = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) w += 10;
  return w;
}

std::string Joined(const std::vector<TextLine>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) out += (i ? "|" : "") + lines[i].Plain();
  return out;
}

struct BreakCase {
  const char* what;
  const char* text;
  float width;  // in characters of ten units
  const char* lines;
};

TEST(LineBreak, LinesEndWhereTheUnicodeAndJapaneseRulesAllowAndTakeTheWholeWidth) {
  const BreakCase cases[] = {
      {"words fill each line", "Dad's at the festival meeting all day.", 20,
       "Dad's at the|festival meeting all|day."},
      {"a space at the line's end is not counted", "That night the cafe was full", 19,
       "That night the cafe|was full"},
      {"a question mark stays with its word", "Can we read the sign?", 20, "Can we read the|sign?"},
      {"the whole text fits: one line", "Can we read the sign?", 21, "Can we read the sign?"},
      {"hyphen: a break after it", "a well-known shop", 9, "a well-|known|shop"},
      {"Japanese fills the line", "お父さんはお祭りの会議で一日いないよ", 10,
       "お父さんはお祭りの会|議で一日いないよ"},
      {"no line starts with an exclamation mark", "お店を開けるよ！", 7, "お店を開ける|よ！"},
      {"no line starts with a full stop", "ここにあるはず。", 7, "ここにあるは|ず。"},
      {"no line starts with a comma", "でも、鍵がない", 2, "で|も、|鍵が|ない"},
      {"no line starts with a question mark", "これは何？", 4, "これは|何？"},
      {"no line starts with a closing bracket", "「はい」", 3, "「は|い」"},
      {"no line ends with an opening bracket", "看板に「営業中」", 4, "看板に|「営業|中」"},
      {"no line starts with a small kana", "あのちょっと待って", 3, "あの|ちょっ|と待っ|て"},
      {"no line starts with the long vowel mark", "コーヒーをどうぞ", 3, "コー|ヒーを|どうぞ"},
      {"a piece wider than the box is cut, one character at the least", "ちょっと", 1,
       "ち|ょ|っ|と"},
      {"mixed Japanese and a number", "数字は1302だった。", 6, "数字は|1302だっ|た。"},
      {"line feeds always break", "It opened!\nLet's go.", 40, "It opened!|Let's go."},
      {"a trailing line feed gives an empty last line", "Done.\n", 40, "Done.|"},
      {"a word longer than the box is cut between characters", "Supercalifragilistic", 8,
       "Supercal|ifragili|stic"},
      {"no width: only line feeds break", "a long line of text\nand more", 0,
       "a long line of text|and more"},
      {"an empty text is one empty line", "", 10, ""},
  };
  for (const BreakCase& c : cases) {
    const std::vector<TextLine> lines = BreakLines({{c.text, Color::White()}}, c.width * 10, Mono);
    EXPECT_EQ(Joined(lines), c.lines) << c.what;
    for (const TextLine& l : lines) {
      if (c.width > 0) {
        EXPECT_LE(l.width, c.width * 10) << c.what << ": " << l.Plain();
      }
    }
  }
}

TEST(LineBreak, ColoursKeepTheirSpansAcrossABreak) {
  const Color red{1, 0, 0, 1};
  const std::vector<TextLine> lines =
      BreakLines({{"Use the ", Color::White()}, {"paint cleaner", red}, {" here.", Color::White()}},
                 130, Mono);
  ASSERT_EQ(lines.size(), 2u) << Joined(lines);
  ASSERT_EQ(lines[0].runs.size(), 2u);
  EXPECT_EQ(lines[0].runs[0].text, "Use the ");
  EXPECT_EQ(lines[0].runs[1].text, "paint");
  EXPECT_EQ(lines[0].runs[1].color, red);
  ASSERT_EQ(lines[1].runs.size(), 2u);
  EXPECT_EQ(lines[1].runs[0].text, "cleaner");
  EXPECT_EQ(lines[1].runs[0].color, red);
  EXPECT_EQ(lines[1].runs[1].text, " here.");
  EXPECT_EQ(lines[0].width, 130);
}

TEST(LineBreak, OpportunitiesFollowTheRules) {
  // After the spaces of a word, never inside a word; the end is always one.
  EXPECT_EQ(LineBreakOpportunities("go to it"), (std::vector<size_t>{3, 6, 8}));
  // Between ideographs and kana, but not before 。 nor after 「 (each of these is 3 bytes).
  EXPECT_EQ(LineBreakOpportunities("「本」を読む。"), (std::vector<size_t>{9, 12, 15, 21}));
  EXPECT_TRUE(LineBreakOpportunities("").empty());
}

TEST(LineBreak, LayoutStopsAtTheLineLimitAndMeasuresNothingPastIt) {
  // A megabyte of words and line feeds in a box three lines tall.
  std::string text;
  while (text.size() < 1000000) text += "word word word word word\nmore words here ";
  size_t measured = 0;
  auto counting = [&](std::string_view s) {
    measured += s.size();
    return Mono(s);
  };
  const std::vector<TextLine> lines = BreakLines({{text, Color::White()}}, 120, counting, 3);
  EXPECT_EQ(Joined(lines), "word word|word word|word");
  EXPECT_LT(measured, 2000u);
  // Without a limit every line is laid out.
  EXPECT_EQ(BreakLines({{"a\nb\nc\nd", Color::White()}}, 120, Mono).size(), 4u);
  EXPECT_EQ(BreakLines({{"a\nb\nc\nd", Color::White()}}, 0, Mono, 2).size(), 2u);
}

}  // namespace
}  // namespace qm
