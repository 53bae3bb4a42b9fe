// The screenshot button in a whole headless run: the result's closing panels, the shot taken of
// the game's own frame (drawn off-screen, as a headless run has no window) and saved in the save
// folder at 281 x 500, then shown in the preview.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "app/app.h"
#include "social/png_codec.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

TEST(ScreenshotRun, TheResultsShotIsTheFrameAt281x500InTheSaveFolder) {
  const fs::path dir = fs::temp_directory_path() / "qm_screenshot_run";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path script = dir / "shot.txt";
  std::ofstream(script) << "wait 6.5\n"
                           "expect hidden ClosingShot\n"
                           "tap ClosingShotBtn\n"
                           "until 20 expect shown ClosingShot\n"
                           "expect shown ClosingShotImage\n";
  std::ostringstream out, err;
  const fs::path save = dir / "save";
  ASSERT_EQ(RunMain({"--headless", "--scene", "Result", "--save", save.string(), "--script",
                     script.string()},
                    QM_CONTENT_DIR, out, err),
            0)
      << err.str();

  std::ifstream in(save / "Screenshot.png", std::ios::binary);
  ASSERT_TRUE(in) << "no Screenshot.png in the save folder";
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  RgbImage shot;
  std::string why;
  ASSERT_TRUE(DecodePng(bytes, &shot, &why)) << why;
  EXPECT_EQ(shot.width, 281);
  EXPECT_EQ(shot.height, 500);
  // A picture of the closing panels, not a blank: its pixels differ.
  uint8_t lo = 255, hi = 0;
  for (uint8_t v : shot.rgb) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_GT(hi - lo, 100);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qm
