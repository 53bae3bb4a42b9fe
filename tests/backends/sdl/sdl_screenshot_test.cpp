// A headless screenshot of the Demo scene through the script command: a 1080x1920 PNG whose
// pixels are not all alike. Needs no display (an off-screen software renderer).
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>

#include "app/app.h"
#include "platform/files.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

TEST(SdlScreenshot, AHeadlessScreenshotOfTheDemoIsAFullSizePngWithAPicture) {
  const fs::path dir = fs::temp_directory_path() / "qm_sdl_screenshot_test";
  // Leftovers of a run that broke off are cleared first, so an old demo.png cannot stand in for a
  // picture this run failed to write.
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path png_file = dir / "demo.png";
  WriteText(dir / "shot.txt", "wait 0.5\nscreenshot " + png_file.string() + "\n");
  std::ostringstream out, err;
  const int rc = RunMain({"--headless", "--scene", "Demo", "--save", (dir / "save").string(),
                          "--script", (dir / "shot.txt").string()},
                         QM_CONTENT_DIR, out, err);
  ASSERT_EQ(rc, 0) << err.str();

  FILE* f = std::fopen(png_file.string().c_str(), "rb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports a decoding error by jumping back to this point with a non-zero value, which
  // makes the assertion fail; the jump target must be set before the first read below.
  ASSERT_EQ(setjmp(png_jmpbuf(png)), 0);
  png_init_io(png, f);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  EXPECT_EQ(w, 1080u);
  EXPECT_EQ(h, 1920u);
  // The sampling below steps four bytes per pixel, which holds only for RGBA rows.
  ASSERT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_RGBA);
  std::vector<png_byte> row(png_get_rowbytes(png, info));
  std::set<uint32_t> colours;
  // Rows come out of libpng in order, so each one is read even though only every 16th is sampled.
  // At 1080x1920 that gives 120 rows of 68 points, 8160 samples, and alpha is left out of the
  // colour.
  for (png_uint_32 y = 0; y < h; ++y) {
    png_read_row(png, row.data(), nullptr);
    if (y % 16) continue;
    for (png_uint_32 x = 0; x < w; x += 16)
      colours.insert(uint32_t(row[x * 4]) << 16 | uint32_t(row[x * 4 + 1]) << 8 | row[x * 4 + 2]);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  EXPECT_GT(colours.size(), 50u) << "the frame looks uniform";
  fs::remove_all(dir);
}

TEST(SdlScreenshot, AScreenshotCommandIsParsedAndNeedsAFile) {
  std::ostringstream out, err;
  const fs::path dir = fs::temp_directory_path() / "qm_sdl_screenshot_parse";
  fs::create_directories(dir);
  WriteText(dir / "bad.txt", "screenshot\n");
  // A script that cannot be parsed ends the run with exit code 2, and the error text shows the
  // form the command takes.
  EXPECT_EQ(RunMain({"--headless", "--save", (dir / "save").string(), "--script",
                     (dir / "bad.txt").string()},
                    QM_CONTENT_DIR, out, err),
            2);
  EXPECT_NE(err.str().find("screenshot FILE"), std::string::npos) << err.str();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qm
