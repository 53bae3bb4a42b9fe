// Picture definitions: malformed ones are reported with file and line; the shipped pictures all
// parse and cover every sprite name the scenes use; rasterising draws where the shapes are.
#include "platform/sdl/picture.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// Feeds small YAML texts to a PictureBook and checks what it reports, what it keeps and what it
// draws, then loads the shipped content directory. Loading appends to a list of problems instead
// of stopping the test, so a case reads that list first and only then looks pictures up by name.
// The rows of BadCase pair a faulty text with the line and the part of the message expected from
// its first problem.
struct BadCase {
  const char* what;
  const char* text;
  int line;
  const char* message_part;
};

TEST(SdlPicture, MalformedDefinitionsAreReportedWithFileAndLine) {
  const BadCase cases[] = {
      {"no pictures key", "things: {}\n", 1, "one key, pictures"},
      {"unknown shape key", "pictures:\n  a:\n    size: [10, 10]\n    shapes:\n      - {rect: [0, 0, 1, 1], fill: \"#FFFFFF\", shine: 1}\n", 5, "unknown shape key \"shine\""},
      {"bad colour", "pictures:\n  a:\n    size: [10, 10]\n    shapes:\n      - {circle: [5, 5, 2], fill: \"#GG0000\"}\n", 5, "not a colour"},
      {"wrong count", "pictures:\n  a:\n    size: [10, 10]\n    shapes:\n      - {rect: [0, 0, 1], fill: \"#FFFFFF\"}\n", 5, "rect needs 4 numbers"},
      {"no kind", "pictures:\n  a:\n    size: [10, 10]\n    shapes:\n      - {fill: \"#FFFFFF\"}\n", 5, "needs a kind"},
      {"no size", "pictures:\n  a:\n    shapes: []\n", 2, "needs size"},
      {"no fill", "pictures:\n  a:\n    size: [10, 10]\n    shapes:\n      - {ellipse: [5, 5, 2, 3]}\n", 5, "needs a fill or a stroke"},
      {"one-stop gradient", "pictures:\n  a:\n    size: [10, 10]\n    shapes:\n      - rect: [0, 0, 10, 10]\n        fill: {linear: [\"#FFFFFF\"]}\n", 6, "at least two colours"},
      {"glyph without box", "pictures:\n  a:\n    size: [10, 10]\n    shapes:\n      - {glyph: \"x\"}\n", 5, "needs box"},
      {"odd polygon", "pictures:\n  a:\n    size: [10, 10]\n    shapes:\n      - {polygon: [0, 0, 1, 1, 2, 2, 3], fill: \"#FFFFFF\"}\n", 5, "pairs"},
      {"not YAML", "pictures:\n  a: [\n", 3, ""},
      {"twice", "pictures:\n  a: {size: [1, 1], shapes: []}\n  a: {size: [1, 1], shapes: []}\n", 3, "defined twice"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new book for each row keeps the picture name "a", which the rows share, from counting as
    // defined twice.
    PictureBook book;
    std::vector<PictureProblem> problems;
    book.LoadText(c.text, "pictures/test.yaml", problems);
    // Must stop the test when nothing was reported, since the checks below read problems[0].
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems[0].file, "pictures/test.yaml");
    EXPECT_EQ(problems[0].line, c.line) << problems[0].ToString();
    EXPECT_NE(problems[0].message.find(c.message_part), std::string::npos) << problems[0].ToString();
    // Searching backwards from position 0 can only match at the start, so this checks that the
    // printed problem begins with the file name and a colon.
    EXPECT_EQ(problems[0].ToString().rfind("pictures/test.yaml:", 0), 0u);
  }
}

TEST(SdlPicture, AGoodDefinitionIsKeptBesideABadOne) {
  PictureBook book;
  std::vector<PictureProblem> problems;
  book.LoadText("pictures:\n  good: {size: [4, 4], shapes: [{rect: [0, 0, 4, 4], fill: \"#FF0000\"}]}\n"
                "  bad: {size: [4, 4], shapes: [{rect: [0, 0], fill: \"#FF0000\"}]}\n",
                "pictures/x.yaml", problems);
  // One problem in all: the short rect is reported once and the good picture adds nothing.
  EXPECT_EQ(problems.size(), 1u);
  EXPECT_NE(book.Find("good"), nullptr);
  EXPECT_EQ(book.Find("bad"), nullptr);
}

TEST(SdlPicture, RasterisingFillsWhereTheShapesAre) {
  PictureBook book;
  std::vector<PictureProblem> problems;
  book.LoadText("pictures:\n"
                "  half: {size: [10, 10], shapes: [{rect: [0, 0, 5, 10], fill: \"#FF0000\"}]}\n"
                "  twice: {size: [10, 10], base: half, shapes: [{circle: [7.5, 5, 2], fill: \"#0000FF\"}]}\n",
                "pictures/x.yaml", problems);
  // Fatal because the next step dereferences what Find returns, which is null for a picture that
  // was not kept.
  ASSERT_TRUE(problems.empty());
  // At scale 2 the 10 by 10 picture becomes 20 by 20 pixels. Its own circle is drawn together with
  // the shapes of its base, "half".
  const Image img = book.Rasterise(*book.Find("twice"), 2.f, nullptr);
  ASSERT_EQ(img.w, 20);
  ASSERT_EQ(img.h, 20);
  // Pixels lie row by row with four floats each: (15, 10) starts at (10 * 20 + 15) * 4 = 860. The
  // pointer leads into img, so img must outlive its use.
  auto px = [&](int x, int y) { return &img.px[(size_t(y) * img.w + x) * 4]; };
  EXPECT_NEAR(px(2, 10)[0], 1.f, 0.01f);   // red half (the base)
  // The centre (7.5, 5) lands on pixel (15, 10) with a radius of 4 pixels, well clear of the
  // corner tested next.
  EXPECT_NEAR(px(15, 10)[2], 1.f, 0.01f);  // blue circle
  EXPECT_NEAR(px(19, 0)[3], 0.f, 0.01f);   // empty corner
}

TEST(SdlPicture, TheShippedPicturesParseAndCoverEverySpriteTheScenesUse) {
  PictureBook book;
  std::vector<PictureProblem> problems;
  ASSERT_TRUE(book.LoadDir(QM_CONTENT_DIR, problems));
  // Non-fatal failures, so one run lists all the problems and, further down, all the missing
  // sprites.
  for (const PictureProblem& p : problems) ADD_FAILURE() << p.ToString();
  EXPECT_GT(book.size(), 100u);
  for (const std::string& name : MissingPictures(book, QM_CONTENT_DIR))
    ADD_FAILURE() << "no picture for sprite \"" << name << "\"";
}

}  // namespace
}  // namespace qm
