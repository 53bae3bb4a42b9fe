// The colour markup of labels cut into runs, as the renderer draws them.
#include <gtest/gtest.h>

#include "engine/graphics.h"

namespace qm {
namespace {

struct RunCase {
  const char* text;
  std::vector<std::pair<std::string, std::string>> runs;  // text, colour as RRGGBB
};

// Adding 0.5 rounds to the nearest step, as the cast to int cuts off the fraction: 0.8 * 255 may
// come out just under 204. The alpha is left out, so a case cannot check it.
std::string Hex(const Color& c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", int(c.r * 255 + 0.5f), int(c.g * 255 + 0.5f),
                int(c.b * 255 + 0.5f));
  return buf;
}

// Colours nest, and [-] goes back to the one before: in the fourth case r is red, b blue, the next
// r red again, and w has the base white. Tags that are malformed or not closed stay in the text.
TEST(SdlMarkup, SplitsTextIntoColouredRuns) {
  const RunCase cases[] = {
      {"plain", {{"plain", "FFFFFF"}}},
      {"a [FF0000]red[-] b", {{"a ", "FFFFFF"}, {"red", "FF0000"}, {" b", "FFFFFF"}}},
      // [c] and [/c] only bracket a span (as in the UI toolkit); [-] ends the colour.
      {"[c][00FF00]green[/c] end[-]", {{"green end", "00FF00"}}},
      {"[FF0000]r[0000FF]b[-]r[-]w",
       {{"r", "FF0000"}, {"b", "0000FF"}, {"r", "FF0000"}, {"w", "FFFFFF"}}},
      {"[-]no colour to end", {{"no colour to end", "FFFFFF"}}},
      {"[zz] kept", {{"[zz] kept", "FFFFFF"}}},
      {"unclosed [FF0000", {{"unclosed [FF0000", "FFFFFF"}}},
      {"鍵は[FFCC00]引き出し[-]の中",
       {{"鍵は", "FFFFFF"}, {"引き出し", "FFCC00"}, {"の中", "FFFFFF"}}},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<TextRun> runs = SplitRuns(c.text, Color::White());
    // Stops the test on a mismatch, as the loop below indexes the expected runs by the count of
    // the actual ones.
    ASSERT_EQ(runs.size(), c.runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].text, c.runs[i].first);
      EXPECT_EQ(Hex(runs[i].color), c.runs[i].second);
    }
  }
}

// A tag gives only red, green and blue, so the run after it must still take its alpha of 0.5 from
// the base colour.
TEST(SdlMarkup, TheBaseAlphaScalesEveryRun) {
  const std::vector<TextRun> runs = SplitRuns("a[FF0000]b", Color{1, 1, 1, 0.5f});
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_FLOAT_EQ(runs[0].color.a, 0.5f);
  EXPECT_FLOAT_EQ(runs[1].color.a, 0.5f);
}

TEST(SdlMarkup, LabelRunsAreTheFreeFunctionsRuns) {
  Label l;
  l.text = "x [123456]y[-]";
  l.color = Color{0.5f, 0.5f, 0.5f, 1};
  const auto a = l.Runs();
  const auto b = SplitRuns(l.text, l.color);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].text, b[i].text);
}

}  // namespace
}  // namespace qm
