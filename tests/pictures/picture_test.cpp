// Picture definitions: malformed ones are reported with file and line; the shipped pictures all
// parse and cover every sprite name the scenes use; rasterising draws where the shapes are.
#include "pictures/picture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

namespace qm {
namespace {

struct BadCase {
  const char* what;
  const char* text;
  int line;
  const char* message_part;
};

TEST(SdlPicture, MalformedDefinitionsAreReportedWithFileAndLine) {
  const BadCase cases[] = {
      {"no pictures key", "things: {}\n", 1, "one key, pictures"},
      {"unknown shape key",
       "pictures:\n  a:\n    size: [10, 10]\n    shapes:\n      - {rect: [0, 0, 1, 1], fill: "
       "\"#FFFFFF\", shine: 1}\n",
       5, "unknown shape key \"shine\""},
      {"bad colour",
       "pictures:\n  a:\n    size: [10, 10]\n    shapes:\n      - {circle: [5, 5, 2], fill: "
       "\"#GG0000\"}\n",
       5, "not a colour"},
      {"wrong count",
       "pictures:\n  a:\n    size: [10, 10]\n    shapes:\n      - {rect: [0, 0, 1], fill: "
       "\"#FFFFFF\"}\n",
       5, "rect needs 4 numbers"},
      {"no kind", "pictures:\n  a:\n    size: [10, 10]\n    shapes:\n      - {fill: \"#FFFFFF\"}\n",
       5, "needs a kind"},
      {"no size", "pictures:\n  a:\n    shapes: []\n", 2, "needs size"},
      {"no fill",
       "pictures:\n  a:\n    size: [10, 10]\n    shapes:\n      - {ellipse: [5, 5, 2, 3]}\n", 5,
       "needs a fill or a stroke"},
      {"one-stop gradient",
       "pictures:\n  a:\n    size: [10, 10]\n    shapes:\n      - rect: [0, 0, 10, 10]\n        "
       "fill: {linear: [\"#FFFFFF\"]}\n",
       6, "at least two colours"},
      {"glyph without box",
       "pictures:\n  a:\n    size: [10, 10]\n    shapes:\n      - {glyph: \"x\"}\n", 5,
       "needs box"},
      {"odd polygon",
       "pictures:\n  a:\n    size: [10, 10]\n    shapes:\n      - {polygon: [0, 0, 1, 1, 2, 2, 3], "
       "fill: \"#FFFFFF\"}\n",
       5, "pairs"},
      {"not YAML", "pictures:\n  a: [\n", 3, ""},
      {"twice", "pictures:\n  a: {size: [1, 1], shapes: []}\n  a: {size: [1, 1], shapes: []}\n", 3,
       "defined twice"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    PictureBook book;
    std::vector<PictureProblem> problems;
    book.LoadText(c.text, "pictures/test.yaml", problems);
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems[0].file, "pictures/test.yaml");
    EXPECT_EQ(problems[0].line, c.line) << problems[0].ToString();
    EXPECT_NE(problems[0].message.find(c.message_part), std::string::npos)
        << problems[0].ToString();
    EXPECT_EQ(problems[0].ToString().rfind("pictures/test.yaml:", 0), 0u);
  }
}

// The other checks, each on its own line of the file.
TEST(SdlPicture, EveryCheckNamesItsLine) {
  const BadCase cases[] = {
      {"syntax error further down",
       "pictures:\n  a: {size: [1, 1], shapes: []}\n  b:\n    size: [1, 1]\n   shapes: []\n", 5,
       "YAML syntax"},
      {"unclosed list on its line",
       "pictures:\n  a: {size: [1, 1], shapes: []}\n  b: {size: [1, 1], shapes: [}\n  c: {size: "
       "[1, 1], shapes: []}\n",
       3, "YAML syntax"},
      {"empty value, on its key's line",
       "pictures:\n  a:\n    size: [10, 10]\n    shapes:\n  b: {size: [1, 1], shapes: []}\n", 4,
       "shapes must be a list"},
      {"gradient without stops",
       "pictures:\n  a:\n    size: [10, 10]\n    shapes:\n      - {rect: [0, 0, 1, 1], fill: {to: "
       "[\"#FF0000\", \"#00FF00\"]}}\n",
       5, "needs linear: [colours] or radial: [colours]"},
      {"unknown fill key",
       "pictures:\n  a:\n    size: [10, 10]\n    shapes:\n      - rect: [0, 0, 1, 1]\n        "
       "fill:\n          linear: [\"#FF0000\", \"#00FF00\"]\n          via: [1, 2]\n",
       8, "unknown fill key \"via\""},
      {"box on a rect",
       "pictures:\n  a:\n    size: [10, 10]\n    shapes:\n      - {rect: [0, 0, 1, 1], fill: "
       "\"#FF0000\", box: [0, 0, 1, 1]}\n",
       5, "box belongs to glyph"},
      {"repeat count zero",
       "pictures:\n  a:\n    size: [10, 10]\n    shapes:\n      - {rect: [0, 0, 1, 1], fill: "
       "\"#FF0000\", repeat: [0, 1, 2, 2]}\n",
       5, "repeat counts must be at least 1"},
      {"negative size", "pictures:\n  a:\n    size: [10, -1]\n    shapes: []\n", 3,
       "size must be positive"},
      {"unknown picture key",
       "pictures:\n  a:\n    size: [10, 10]\n    shapes: []\n    colour: red\n", 5,
       "unknown picture key \"colour\""},
      {"unknown top key", "pictures: {}\nextra: 1\n", 2, "unknown key \"extra\""},
      {"picture not a map", "pictures:\n  a: 3\n", 2, "picture \"a\" must be a map"},
      {"hex is no number", "pictures:\n  a:\n    size: [10, 0x10]\n    shapes: []\n", 3,
       "size must be a number, got \"0x10\""},
      {"out of range",
       "pictures:\n  a:\n    size: [10, 10]\n    shapes:\n      - {rect: [0, 0, 1, 1e50], fill: "
       "\"#FF0000\"}\n",
       5, "rect must be a number, got \"1e50\""},
      {"a list for a number", "pictures:\n  a:\n    size: [10, [1]]\n    shapes: []\n", 3,
       "size must be a number"},
      {"mixed-case boolean",
       "pictures:\n  a:\n    size: [10, 10]\n    shapes:\n      - {text: hi, box: [0, 0, 1, 1], "
       "bold: tRUE}\n",
       5, "bold must be true or false"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    PictureBook book;
    std::vector<PictureProblem> problems;
    book.LoadText(c.text, "pictures/test.yaml", problems);
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems[0].line, c.line) << problems[0].ToString();
    EXPECT_NE(problems[0].message.find(c.message_part), std::string::npos)
        << problems[0].ToString();
    EXPECT_EQ(problems[0].ToString().rfind("pictures/test.yaml:", 0), 0u);
  }
}

// Scalars read as picture files always have: quoted numbers count, a sign and trailing blanks are
// allowed, and booleans come in YAML's spellings.
TEST(SdlPicture, ScalarFormsAreReadAsBefore) {
  struct NumberCase {
    const char* written;
    float alpha;
  };
  const NumberCase numbers[] = {
      {"0.5", 0.5f},        {"\"0.5\"", 0.5f}, {"'0.25'", 0.25f}, {"+0.25", 0.25f},
      {"\"0.75 \"", 0.75f}, {"1.", 1.f},       {".5", 0.5f},      {"-.5", -0.5f},
      {"1e-1", 0.1f},       {"00012", 12.f},   {"1e-50", 0.f},
  };
  for (const NumberCase& c : numbers) {
    SCOPED_TRACE(c.written);
    PictureBook book;
    std::vector<PictureProblem> problems;
    book.LoadText(
        std::string("pictures:\n  a:\n    size: [1, 1]\n    shapes:\n      - {rect: [0, 0, 1, "
                    "1], fill: \"#FF0000\", alpha: ") +
            c.written + "}\n",
        "pictures/x.yaml", problems);
    ASSERT_TRUE(problems.empty()) << problems[0].ToString();
    EXPECT_FLOAT_EQ(book.Find("a")->shapes.at(0).alpha, c.alpha);
  }
  for (const char* written : {".inf", "+.Inf", "-.INF", ".NaN"}) {
    SCOPED_TRACE(written);
    PictureBook book;
    std::vector<PictureProblem> problems;
    book.LoadText(std::string("pictures:\n  a: {size: [1, 1], shapes: [{rect: [0, 0, 1, 1], fill: "
                              "\"#FF0000\", alpha: ") +
                      written + "}]}\n",
                  "pictures/x.yaml", problems);
    ASSERT_TRUE(problems.empty()) << problems[0].ToString();
    const float a = book.Find("a")->shapes.at(0).alpha;
    EXPECT_TRUE(std::isinf(a) || std::isnan(a)) << a;
  }
  for (const char* written : {"inf", "nan", "0x10", "1e", "+-1", "\" 1\"", "1 2", "abc", "\"\""}) {
    SCOPED_TRACE(written);
    PictureBook book;
    std::vector<PictureProblem> problems;
    book.LoadText(std::string("pictures:\n  a: {size: [1, 1], shapes: [{rect: [0, 0, 1, 1], fill: "
                              "\"#FF0000\", alpha: ") +
                      written + "}]}\n",
                  "pictures/x.yaml", problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].message.find("alpha must be a number, got"), std::string::npos)
        << problems[0].ToString();
    EXPECT_EQ(book.Find("a"), nullptr);
  }
  struct BoolCase {
    const char* written;
    bool bold;
  };
  const BoolCase bools[] = {
      {"true", true}, {"True", true}, {"TRUE", true},   {"\"true\"", true}, {"yes", true},
      {"Y", true},    {"on", true},   {"ON", true},     {"false", false},   {"No", false},
      {"n", false},   {"OFF", false}, {"'off'", false},
  };
  for (const BoolCase& c : bools) {
    SCOPED_TRACE(c.written);
    PictureBook book;
    std::vector<PictureProblem> problems;
    book.LoadText(
        std::string("pictures:\n  a: {size: [1, 1], shapes: [{text: hi, box: [0, 0, 1, 1], "
                    "bold: ") +
            c.written + "}]}\n",
        "pictures/x.yaml", problems);
    ASSERT_TRUE(problems.empty()) << problems[0].ToString();
    EXPECT_EQ(book.Find("a")->shapes.at(0).bold, c.bold);
  }
}

// A key given twice in one map is kept twice and a look-up finds the first, so a picture defined
// twice in one file is reported as such and the rest of the file still loads.
TEST(SdlPicture, RepeatedKeysAreReadAsBefore) {
  struct RepeatCase {
    const char* what;
    const char* text;
    const char* message_part;  // of the only problem; empty: none
    int line;
    const char* kept;  // a picture that loads, with its width
    float width;
    const char* left_out;  // a picture that does not
  };
  const RepeatCase cases[] = {
      {"picture twice",
       "pictures:\n  a: {size: [1, 1], shapes: []}\n  a: {size: [2, 2], shapes: []}\n  b: {size: "
       "[3, 3], shapes: []}\n",
       "picture \"a\" is defined twice (first at pictures/x.yaml:2)", 3, "a", 1, ""},
      {"rest of the file",
       "pictures:\n  a: {size: [1, 1], shapes: []}\n  a: {size: [2, 2], shapes: []}\n  b: {size: "
       "[3, 3], shapes: []}\n",
       "defined twice", 3, "b", 3, ""},
      {"three times",
       "pictures:\n  a: {size: [1, 1], shapes: []}\n  a: {size: [2, 2], shapes: []}\n  a: {size: "
       "[3, 3], shapes: []}\n",
       "defined twice", 3, "a", 1, ""},
      {"quoted twice",
       "pictures:\n  a: {size: [1, 1], shapes: []}\n  \"a\": {size: [2, 2], shapes: []}\n",
       "defined twice", 3, "a", 1, ""},
      {"CR LF lines",
       "pictures:\r\n  a: {size: [1, 1], shapes: []}\r\n  a: {size: [2, 2], shapes: []}\r\n",
       "defined twice", 3, "a", 1, ""},
      {"size twice: each is read", "pictures:\n  a: {size: [1, 1], size: [2, 2], shapes: []}\n", "",
       0, "a", 2, ""},
      {"shape key twice beside a quoted text holding it",
       "pictures:\n  a: {size: [1, 1], shapes: [{text: \"fill: x, fill: y\", box: [0, 0, 1, 1], "
       "fill: \"#FF0000\", fill: \"#00FF00\"}]}\n",
       "", 0, "a", 1, ""},
      {"block map, comment holding the key",
       "pictures:\n  a:\n    size: [4, 4]\n    shapes: []  # {size: 1}\n    size: [5, 5]\n", "", 0,
       "a", 5, ""},
      {"kind twice",
       "pictures:\n  a: {size: [1, 1], shapes: [{rect: [0, 0, 1, 1], rect: [1, 1, 1, 1], fill: "
       "\"#FF0000\"}]}\n",
       "a shape has one kind; \"rect\" and \"rect\" both given", 2, "", 0, "a"},
      {"pictures twice: the first counts",
       "pictures:\n  a: {size: [1, 1], shapes: []}\npictures:\n  b: {size: [1, 1], shapes: []}\n",
       "", 0, "a", 1, "b"},
      {"an explicit key",
       "pictures:\n  a: {size: [1, 1], shapes: []}\n  b: {size: [1, 1], shapes: []}\n  ? a\n  : "
       "{size: [2, 2], shapes: []}\n",
       "defined twice", 4, "b", 1, ""},
  };
  for (const RepeatCase& c : cases) {
    SCOPED_TRACE(c.what);
    PictureBook book;
    std::vector<PictureProblem> problems;
    book.LoadText(c.text, "pictures/x.yaml", problems);
    if (*c.message_part) {
      ASSERT_FALSE(problems.empty());
      EXPECT_EQ(problems[0].file, "pictures/x.yaml");
      EXPECT_EQ(problems[0].line, c.line) << problems[0].ToString();
      EXPECT_NE(problems[0].message.find(c.message_part), std::string::npos)
          << problems[0].ToString();
    } else if (c.line == 0) {
      for (const PictureProblem& p : problems) ADD_FAILURE() << p.ToString();
    }
    if (*c.kept) {
      const Picture* p = book.Find(c.kept);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->size.x, c.width);
    }
    if (*c.left_out) {
      EXPECT_EQ(book.Find(c.left_out), nullptr);
    }
  }
}

TEST(SdlPicture, TheFirstOfARepeatedShapeKeyCounts) {
  PictureBook book;
  std::vector<PictureProblem> problems;
  book.LoadText(
      "pictures:\n  a:\n    size: [1, 1]\n    shapes:\n      - rect: [0, 0, 1, 1]\n"
      "        fill: \"#FF0000\"\n        fill: \"#00FF00\"\n",
      "pictures/x.yaml", problems);
  ASSERT_TRUE(problems.empty()) << problems[0].ToString();
  const Shape& s = book.Find("a")->shapes.at(0);
  ASSERT_TRUE(s.fill);
  EXPECT_FLOAT_EQ(s.fill->stops.at(0).r, 1.f);
  EXPECT_FLOAT_EQ(s.fill->stops.at(0).g, 0.f);
}

TEST(SdlPicture, APictureInTwoFilesNamesTheFirst) {
  PictureBook book;
  std::vector<PictureProblem> problems;
  book.LoadText("pictures:\n  a: {size: [1, 1], shapes: []}\n", "pictures/a.yaml", problems);
  book.LoadText("pictures:\n  b: {size: [1, 1], shapes: []}\n  a: {size: [2, 2], shapes: []}\n",
                "pictures/b.yaml", problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].ToString(),
            "pictures/b.yaml:3: picture \"a\" is defined twice (first at pictures/a.yaml:2)");
  EXPECT_EQ(book.Find("a")->size.x, 1);
  EXPECT_NE(book.Find("b"), nullptr);
}

TEST(SdlPicture, UsedSpriteNamesComeFromTheSceneFiles) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("qm_sdl_picture_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "scenes");
  fs::create_directories(dir / "shared/sub");
  fs::create_directories(dir / "text");
  std::ofstream(dir / "scenes/Stage.yaml")
      << "objects:\n"
         "  - name: A\n"
         "    sprite: {name: spr_a, size: [1, 1]}\n"
         "  - name: B\n"
         "    sprite: {name: \"\", size: [1, 1]}\n"
         "    sprites: [spr_b1, \"\", spr_b2]\n"
         "  - name: C\n"
         "    sprite: spr_not_a_map\n"
         "    sprites: {sprites: [spr_c], other: spr_not_listed}\n"
         "    on_click:\n"
         "      - C.SetSprite: spr_d\n"
         "      - D.SpriteController.Change: spr_e\n"
         "      - D.SetSprite: [spr_in_a_list]\n"
         "    items: [item_key_01, item_Key_01, item_key_1, item_a_b_01, xitem_key_01, item__01,\n"
         "            \"item_x9_22\", item_key_011]\n"
         "  - name: UI\n"
         "    UIManager: {event_tap: [spr_tap, spr_tap_event], event_anchor: [spr_frame],\n"
         "                other: [spr_not_a_sprite_field]}\n";
  // A key given twice counts twice.
  std::ofstream(dir / "shared/sub/b.yaml")
      << "objects:\n  - sprite: {name: spr_f}\n    sprite: {name: spr_g}\n";
  std::ofstream(dir / "shared/bad.yaml") << "objects: [\n  sprite: {name: spr_bad}\n";
  std::ofstream(dir / "shared/x.txt") << "sprite: {name: spr_txt}\n";
  std::ofstream(dir / "text/t.yaml") << "sprite: {name: spr_text_folder}\n";
  const std::vector<std::string> want = {
      "item_key_01", "item_x9_22", "spr_a",     "spr_b1", "spr_b2",  "spr_c",        "spr_d",
      "spr_e",       "spr_f",      "spr_frame", "spr_g",  "spr_tap", "spr_tap_event"};
  EXPECT_EQ(UsedSpriteNames(dir), want);
  PictureBook book;
  std::vector<PictureProblem> problems;
  book.LoadText(
      "pictures:\n  spr_a: {size: [1, 1], shapes: []}\n  item_key_01: {size: [1, 1], shapes: []}\n",
      "pictures/x.yaml", problems);
  ASSERT_TRUE(problems.empty());
  const std::vector<std::string> missing = {"item_x9_22", "spr_b1",  "spr_b2",       "spr_c",
                                            "spr_d",      "spr_e",   "spr_f",        "spr_frame",
                                            "spr_g",      "spr_tap", "spr_tap_event"};
  EXPECT_EQ(MissingPictures(book, dir), missing);
  fs::remove_all(dir);
}

TEST(SdlPicture, AGoodDefinitionIsKeptBesideABadOne) {
  PictureBook book;
  std::vector<PictureProblem> problems;
  book.LoadText(
      "pictures:\n  good: {size: [4, 4], shapes: [{rect: [0, 0, 4, 4], fill: \"#FF0000\"}]}\n"
      "  bad: {size: [4, 4], shapes: [{rect: [0, 0], fill: \"#FF0000\"}]}\n",
      "pictures/x.yaml", problems);
  EXPECT_EQ(problems.size(), 1u);
  EXPECT_NE(book.Find("good"), nullptr);
  EXPECT_EQ(book.Find("bad"), nullptr);
}

TEST(SdlPicture, RasterisingFillsWhereTheShapesAre) {
  PictureBook book;
  std::vector<PictureProblem> problems;
  book.LoadText(
      "pictures:\n"
      "  half: {size: [10, 10], shapes: [{rect: [0, 0, 5, 10], fill: \"#FF0000\"}]}\n"
      "  twice: {size: [10, 10], base: half, shapes: [{circle: [7.5, 5, 2], fill: \"#0000FF\"}]}\n",
      "pictures/x.yaml", problems);
  ASSERT_TRUE(problems.empty());
  const Image img = book.Rasterise(*book.Find("twice"), 2.f, nullptr);
  ASSERT_EQ(img.w, 20);
  ASSERT_EQ(img.h, 20);
  auto px = [&](int x, int y) { return &img.px[(size_t(y) * img.w + x) * 4]; };
  EXPECT_NEAR(px(2, 10)[0], 1.f, 0.01f);   // red half (the base)
  EXPECT_NEAR(px(15, 10)[2], 1.f, 0.01f);  // blue circle
  EXPECT_NEAR(px(19, 0)[3], 0.f, 0.01f);   // empty corner
}

// Stands in for the fonts: a small two-colour block per text, counted.
class CountingGlyphs : public GlyphSource {
 public:
  std::optional<Image> RenderGlyphs(const std::string& text, bool, bool,
                                    const Color& color) override {
    ++calls[text];
    Image img(12, 8);
    for (int y = 0; y < img.h; ++y)
      for (int x = 0; x < img.w; ++x) img.Blend(x, y, (x + y) % 3 ? color : Color::White(), 1);
    return img;
  }
  std::map<std::string, int> calls;
};

// A large picture drawn in bands on several threads against the same picture drawn in one go:
// every shipped picture with glyphs or text, and every location background, at a size that is
// cut into four bands.
TEST(SdlPicture, BandsOnThreadsDrawWhatOneDrawingDoes) {
  PictureBook book;
  std::vector<PictureProblem> problems;
  ASSERT_TRUE(book.LoadDir(QM_CONTENT_DIR, problems));
  int compared = 0;
  for (const std::string& name : book.Names()) {
    const Picture& p = *book.Find(name);
    const bool glyphs = std::any_of(p.shapes.begin(), p.shapes.end(), [](const Shape& s) {
      return s.kind == Shape::Glyph || s.kind == Shape::Text;
    });
    if (!glyphs && p.size.x < 1000) continue;
    SCOPED_TRACE(name);
    CountingGlyphs one_source, band_source;
    const std::vector<uint32_t> one = book.RasteriseTo(p, 320, 1640, &one_source).ToArgb();
    const std::vector<uint32_t> banded = book.RasteriseArgb(p, 320, 1640, &band_source, 4);
    ASSERT_EQ(one.size(), banded.size());
    int worst = 0;
    for (size_t i = 0; i < one.size(); ++i)
      for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst,
                         std::abs(int((one[i] >> shift) & 255) - int((banded[i] >> shift) & 255)));
    EXPECT_LE(worst, 1);
    // Rendered once for all the bands, not once a band.
    EXPECT_EQ(band_source.calls.size(), one_source.calls.size());
    for (const auto& [text, n] : band_source.calls) EXPECT_LE(n, one_source.calls[text]) << text;
    ++compared;
  }
  EXPECT_GT(compared, 10);
}

TEST(SdlPicture, TheShippedPicturesParseAndCoverEverySpriteTheScenesUse) {
  PictureBook book;
  std::vector<PictureProblem> problems;
  ASSERT_TRUE(book.LoadDir(QM_CONTENT_DIR, problems));
  for (const PictureProblem& p : problems) ADD_FAILURE() << p.ToString();
  EXPECT_GT(book.size(), 100u);
  for (const std::string& name : MissingPictures(book, QM_CONTENT_DIR))
    ADD_FAILURE() << "no picture for sprite \"" << name << "\"";
}

}  // namespace
}  // namespace qm
