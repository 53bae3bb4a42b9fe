// The picture book: one SVG file per sprite name under pictures/<theme>/, each checked by librsvg
// as it is read (problems name the file and, where librsvg gives one, the line); the shipped
// pictures all parse and cover every sprite name the scenes use.
#include "pictures/picture.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qm {
namespace {

// Feeds small SVG files to a PictureBook, through LoadDir or Add, and compares the names and
// problems that come back; the scene tests set the sprite names found in YAML against the names a
// book holds. Fixtures go into a temporary folder named after the process, and lists are compared
// whole, so a surplus entry fails like a missing one. With the default viewBox, Svg adds 68 bytes
// around its body, a number the size check in the Add test depends on. The last test runs the same
// calls over the shipped content.
std::string Svg(const std::string& body, const std::string& view_box = "0 0 10 10") {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" + view_box + "\">\n" + body +
         "</svg>\n";
}

namespace fs = std::filesystem;

// Owns a scratch folder for the length of a test. The destructor removes it, so an ASSERT that
// returns early still cleans up.
struct TempDir {
  fs::path path;
  explicit TempDir(const std::string& tag)
      : path(fs::temp_directory_path() / ("qm_picture_" + tag + std::to_string(getpid()))) {
    // A process id can come round again, so whatever an earlier run left under this name goes
    // first; a leftover file would add a name or a problem.
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  void Write(const std::string& rel, const std::string& text) const {
    // An ofstream does not create folders, so the theme folder in rel has to exist before the file
    // is opened.
    fs::create_directories((path / rel).parent_path());
    std::ofstream(path / rel, std::ios::binary) << text;
  }
};

TEST(Picture, AFolderOfThemesLoadsEachFileAsItsSpriteName) {
  TempDir dir("load");
  dir.Write("pictures/town/house.svg", Svg("<rect width=\"5\" height=\"5\"/>\n", "0 0 260 440"));
  dir.Write("pictures/ui/button.svg", Svg(""));
  PictureBook book;
  std::vector<PictureProblem> problems;
  ASSERT_TRUE(book.LoadDir(dir.path, problems));
  // The streamed part is evaluated only when the check fails, so problems[0] is not touched while
  // the list is empty.
  EXPECT_TRUE(problems.empty()) << problems[0].ToString();
  // The order is by sprite name and not by folder: button from ui/ comes before house from town/.
  EXPECT_EQ(book.Names(), (std::vector<std::string>{"button", "house"}));
  const Picture* house = book.Find("house");
  ASSERT_NE(house, nullptr);
  EXPECT_EQ(house->file, "pictures/town/house.svg");
  EXPECT_FLOAT_EQ(house->size.x, 260);
  EXPECT_FLOAT_EQ(house->size.y, 440);
  EXPECT_EQ(house->hash, SvgHash(house->svg));
  EXPECT_NE(house->hash, book.Find("button")->hash);
  // The theme folder is no part of the key, so its name finds nothing.
  EXPECT_EQ(book.Find("town"), nullptr);
}

// Each bad file is reported with its file (and line where there is one) and left out; the good
// ones beside it are kept.
TEST(Picture, BadFilesAreReportedWithFileAndLineAndLeftOut) {
  struct Case {
    const char* rel;
    std::string text;
    int line;  // -1: any line above 0
    const char* says;
  };
  // Each entry must give exactly one problem. The oversized file passes the limit through the
  // wrapper alone, since its body already has kMaxFileBytes spaces. The huge and NaN boxes have
  // the four fields a viewBox needs, but no usable size.
  const std::vector<Case> cases = {
      {"pictures/town/unclosed.svg", Svg("<rect>\n<circle r=\"1\"/>\n"), -1, "XML parse error"},
      {"pictures/town/not_xml.svg", "this is not SVG\n", 1, "XML parse error"},
      {"pictures/town/no_box.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n", 0, "viewBox"},
      {"pictures/town/empty_box.svg", Svg("", "0 0 0 10"), 0, "viewBox"},
      {"pictures/town/huge_box.svg", Svg("", "0 0 1e30 1e30"), 0, "viewBox"},
      {"pictures/town/nan_box.svg", Svg("", "0 0 NaN 10"), 0, "viewBox"},
      {"pictures/town/big.svg", Svg(std::string(PictureBook::kMaxFileBytes, ' ')), 0,
       "at most 8388608 are read"},
      {"pictures/ui/good.svg", Svg(""), 0, "is there twice"},  // also under town/
      {"pictures/stray.yaml", "pictures: {}\n", 0, "theme folder"},
      {"pictures/town/notes.txt", "notes\n", 0, "not a picture"},
  };
  TempDir dir("bad");
  // This file is the one that must survive. The ui/good.svg among the cases has the same sprite
  // name, and the copy under town/ is the one kept.
  dir.Write("pictures/town/good.svg", Svg(""));
  for (const Case& c : cases) dir.Write(c.rel, c.text);
  PictureBook book;
  std::vector<PictureProblem> problems;
  ASSERT_TRUE(book.LoadDir(dir.path, problems));
  EXPECT_EQ(book.Names(), std::vector<std::string>{"good"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rel);
    const auto it = std::find_if(problems.begin(), problems.end(),
                                 [&](const PictureProblem& p) { return p.file == c.rel; });
    // This has to be an ASSERT, because the lines below dereference the iterator.
    ASSERT_NE(it, problems.end());
    if (c.line >= 0)
      EXPECT_EQ(it->line, c.line);
    else
      EXPECT_GT(it->line, 0);
    EXPECT_NE(it->message.find(c.says), std::string::npos) << it->message;
    // Searching backwards from position 0 can only match at the start, so this asks whether the
    // text begins with the file and a colon, whatever follows.
    EXPECT_EQ(it->ToString().rfind(std::string(c.rel) + ":", 0), 0u);
  }
  // The loop finds one problem for each case; the equal count then rules out a second report for
  // the same file or one for good.svg.
  EXPECT_EQ(problems.size(), cases.size());
}

TEST(Picture, AMissingFolderIsAProblemAndAFalse) {
  PictureBook book;
  std::vector<PictureProblem> problems;
  // The return value is about the folder itself: in the test above LoadDir gives true although it
  // reports many bad files.
  EXPECT_FALSE(book.LoadDir(fs::path("/nonexistent/qm_content"), problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].message.find("no pictures folder"), std::string::npos);
}

TEST(Picture, AddChecksLikeTheFolderDoes) {
  PictureBook book;
  std::vector<PictureProblem> problems;
  // The three refusals below add their problems in call order, which the indexes further down rely
  // on. A refused picture leaves the book as it was, so its size stays 1.
  EXPECT_TRUE(book.Add("a", Svg(""), "pictures/x/a.svg", problems));
  EXPECT_FALSE(book.Add("a", Svg(""), "pictures/y/a.svg", problems));
  EXPECT_FALSE(book.Add("b", "<svg", "pictures/x/b.svg", problems));
  EXPECT_FALSE(book.Add("c", Svg(std::string(PictureBook::kMaxFileBytes, ' ')), "pictures/x/c.svg",
                        problems));
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_EQ(problems[0].ToString(),
            "pictures/y/a.svg: picture \"a\" is there twice (also pictures/x/a.svg)");
  EXPECT_EQ(problems[1].file, "pictures/x/b.svg");
  EXPECT_EQ(problems[2].ToString(),
            fmt::format("pictures/x/c.svg: the file has {} bytes; at most {} are read",
                        PictureBook::kMaxFileBytes + 68, PictureBook::kMaxFileBytes));
  EXPECT_EQ(book.size(), 1u);
}

TEST(Picture, UsedMissingAndUnusedNamesComeFromTheSceneFiles) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("qm_sdl_picture_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "scenes");
  fs::create_directories(dir / "shared/sub");
  fs::create_directories(dir / "text");
  // Pairs each place a sprite name is taken from with a near miss that must be ignored: empty
  // names, a plain text where a map is expected, a list given to SetSprite, an unknown key. An
  // item name counts only as item_, one run of lower-case letters or digits, an underscore and two
  // digits, so item_key_01 counts while item_Key_01, item_a_b_01 and item_key_011 do not.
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
  // The list is never closed, so the file does not parse; it must add no names and must not stop
  // the scan.
  std::ofstream(dir / "shared/bad.yaml") << "objects: [\n  sprite: {name: spr_bad}\n";
  std::ofstream(dir / "shared/x.txt") << "sprite: {name: spr_txt}\n";
  // Valid YAML, but outside scenes/ and shared/, so its name must not turn up.
  std::ofstream(dir / "text/t.yaml") << "sprite: {name: spr_text_folder}\n";
  // Sorted by bytes, with each name once.
  const std::vector<std::string> want = {
      "item_key_01", "item_x9_22", "spr_a",     "spr_b1", "spr_b2",  "spr_c",        "spr_d",
      "spr_e",       "spr_f",      "spr_frame", "spr_g",  "spr_tap", "spr_tap_event"};
  EXPECT_EQ(UsedSpriteNames(dir), want);
  PictureBook book;
  std::vector<PictureProblem> problems;
  for (const char* name : {"spr_a", "item_key_01", "spr_unused", "spr_also_unused"})
    ASSERT_TRUE(book.Add(name, Svg(""), std::string("pictures/x/") + name + ".svg", problems));
  // The 13 used names less the two that have a picture in the book, spr_a and item_key_01.
  const std::vector<std::string> missing = {"item_x9_22", "spr_b1",  "spr_b2",       "spr_c",
                                            "spr_d",      "spr_e",   "spr_f",        "spr_frame",
                                            "spr_g",      "spr_tap", "spr_tap_event"};
  EXPECT_EQ(MissingPictures(book, dir), missing);
  EXPECT_EQ(UnusedPictures(book, dir), (std::vector<std::string>{"spr_also_unused", "spr_unused"}));
  fs::remove_all(dir);
}

TEST(Picture, TheShippedPicturesParseAndCoverEverySpriteTheScenesUse) {
  PictureBook book;
  std::vector<PictureProblem> problems;
  ASSERT_TRUE(book.LoadDir(QM_CONTENT_DIR, problems));
  for (const PictureProblem& p : problems) ADD_FAILURE() << p.ToString();
  // Without a lower bound, a nearly empty folder could pass the loop over problems above.
  EXPECT_GT(book.size(), 100u);
  for (const std::string& name : MissingPictures(book, QM_CONTENT_DIR))
    ADD_FAILURE() << "no picture for sprite \"" << name << "\"";
  // The item pictures of items no stage hands out yet are the only ones no scene file names, but
  // for the simulated ads' pictures (pictures/ads/), which the ad view names in code.
  for (const std::string& name : UnusedPictures(book, QM_CONTENT_DIR))
    if (!fs::exists(fs::path(QM_CONTENT_DIR) / "pictures" / "ads" / (name + ".svg"))) {
      EXPECT_EQ(name.rfind("item_", 0), 0u) << "no scene file uses the picture \"" << name << "\"";
    }
}

}  // namespace
}  // namespace qm
