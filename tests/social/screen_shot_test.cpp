// The screenshot: the frame read through the platform's capture, scaled to 500 high and saved as
// a PNG in the private folder (created or replaced), loaded back at 580 high or a given size, and
// the outcomes when no frame can be read or the file cannot be written.
#include "social/screen_shot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>

#include "backends/headless/headless_services.h"
#include "engine/engine.h"
#include "engine/scene.h"
#include "social/png_codec.h"
#include "support/log_capture.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// A screen of a fixed picture: a horizontal ramp of red, a vertical ramp of green, blue 77.
class PictureCapture : public FrameCapture {
 public:
  // Builds the picture once, so a test can compare a saved file with frame or repaint frame
  // between two shots.
  PictureCapture(int w, int h) {
    frame.width = w;
    frame.height = h;
    frame.rgb.resize(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Rows follow one another from the top, three bytes to a pixel. At a width of 1080, pixel
        // (2, 1) starts at byte (1080 + 2) x 3 = 3246.
        uint8_t* p = &frame.rgb[(size_t(y) * w + x) * 3];
        // The ramp runs from exactly 0 at the first column to 255 at the last; column 540 of 1080
        // gives 540 x 255 / 1079 = 127. The max keeps a picture one pixel wide from dividing by
        // zero.
        p[0] = static_cast<uint8_t>(x * 255 / std::max(w - 1, 1));
        p[1] = static_cast<uint8_t>(y * 255 / std::max(h - 1, 1));
        p[2] = 77;
      }
  }
  // Counts the call before it looks at fail, so refused captures count too. A refusal fills the
  // error and leaves the output alone; a success hands out a copy, so frame stays as it was.
  bool Capture(RgbImage* out, std::string* error) override {
    ++captures;
    if (fail) {
      *error = "the frame is gone";
      return false;
    }
    *out = frame;
    return true;
  }
  RgbImage frame;
  bool fail = false;
  int captures = 0;
};

// Members are built in the order they are declared: dir comes before files, which is made from it,
// and both come before the engine that points to files and host.
struct ShotRig {
  explicit ShotRig(FrameCapture* capture, int w = 1080, int h = 1920)
      : dir(fs::temp_directory_path() / ("qm_shot_" + std::to_string(std::random_device{}()))),
        files(dir, dir / "cache", dir) {
    // The random suffix in the name gives each rig a folder of its own, so a picture saved by
    // another test is not taken for this one's.
    fs::create_directories(dir);
    // Set before the engine and the shot exist, so the shot sees this size from its Awake on. The
    // blank texture's width follows from it.
    host.MutableFacts().screen_size = {float(w), float(h)};
    engine = std::make_unique<Engine>(
        Platform{.files = &files, .host = &host, .frame_capture = capture});
    scene = &engine->AdoptScene(std::make_unique<Scene>(*engine, "ShotTest"));
    Object& o = scene->Create("Shot");
    shot = &o.Add<ScreenShot>();
    shot->Awake();
  }
  ~ShotRig() {
    // The engine goes before its folder does. The removal takes an error code because an exception
    // leaving a destructor would end the whole test program.
    engine.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Runs `seq` on the shot's object for a few frames.
  void Run(Seq seq, int frames = 5) {
    shot->owner().StartSequence(std::move(seq));
    for (int i = 0; i < frames; ++i) engine->Step(1.0 / 60);
  }
  // Reads the file without LoadScreenShot, so saving is checked apart from loading. A picture that
  // cannot be decoded is reported as a failure and comes back empty.
  RgbImage Saved() const {
    std::ifstream in(shot->FilePath(), std::ios::binary);
    // The brackets around the first iterator keep this from being read as a function declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    RgbImage img;
    std::string why;
    EXPECT_TRUE(DecodePng(bytes, &img, &why)) << why;
    return img;
  }
  fs::path dir;
  DiskFiles files;
  HeadlessHost host;
  std::unique_ptr<Engine> engine;
  Scene* scene = nullptr;
  ScreenShot* shot = nullptr;
};

TEST(ScreenShotWidth, WholePartOfTheHeightOverTheScreenHeightTimesItsWidth) {
  struct Case {
    int w, h, height, want;
  };
  // The fraction is cut off, not rounded: 500 / 1080 x 1920 is 888.9 and gives 888, while 500 /
  // 1920 x 1080 is 281.25 and gives 281. A zero width or height gives 0 instead of a division by
  // zero.
  const Case cases[] = {
      {1080, 1920, 500, 281}, {1080, 1920, 580, 326}, {540, 960, 500, 281}, {1920, 1080, 500, 888},
      {1536, 2048, 500, 375}, {0, 1920, 500, 0},      {1080, 0, 500, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScreenShot::WidthAtHeight(c.w, c.h, c.height), c.want)
        << c.w << "x" << c.h << " at " << c.height;
}

TEST(ScreenShotTake, APhoneScreenIsSavedAs281x500AndLoadedBack) {
  PictureCapture capture(1080, 1920);
  ShotRig rig(&capture);
  EXPECT_EQ(rig.shot->FilePath(), (rig.dir / "Screenshot.png").string());
  EXPECT_EQ(ScreenShot::FileName(), "Screenshot.png");
  int actions = 0;
  rig.Run(rig.shot->ITakeScreenShot([&] { ++actions; }));
  EXPECT_EQ(actions, 1);
  EXPECT_EQ(capture.captures, 1);
  const RgbImage saved = rig.Saved();
  EXPECT_EQ(saved.width, 281);
  EXPECT_EQ(saved.height, 500);
  // The picture survives the scaling: red grows to the right, green downwards, blue stays.
  auto at = [&](int x, int y, int c) { return saved.rgb[(size_t(y) * saved.width + x) * 3 + c]; };
  // The margins allow for sampling at pixel centres: the first of 281 columns lies 0.5 x 1080 /
  // 281 - 0.5, about 1.4 source pixels, in from the edge. Rows stored upside down would swap the
  // two green checks.
  EXPECT_LT(at(0, 250, 0), 3);
  EXPECT_GT(at(280, 250, 0), 252);
  EXPECT_LT(at(140, 0, 1), 3);
  EXPECT_GT(at(140, 499, 1), 252);
  EXPECT_EQ(at(140, 250, 2), 77);

  const Texture t = rig.shot->LoadScreenShot();
  EXPECT_EQ(t.width(), 281);  // the decoded picture's own size
  EXPECT_EQ(t.height(), 500);
  // The name is set when a picture has been decoded; a blank texture keeps an empty one. The
  // loading tests tell the two apart by it.
  EXPECT_EQ(t.name, "スクショ");
  EXPECT_EQ(t.filter, FilterMode::Bilinear);
  EXPECT_EQ(t.wrap, WrapMode::Clamp);
  EXPECT_EQ(t.image.rgb, saved.rgb);
}

TEST(ScreenShotTake, TheActionWaitsForTheEndOfTheNextFrame) {
  PictureCapture capture(1080, 1920);
  ShotRig rig(&capture);
  int actions = 0;
  // Started without Run so that the frames can be stepped one at a time: the first step reads the
  // frame, the second writes the file and runs the action.
  rig.shot->owner().StartSequence(rig.shot->ITakeScreenShot([&] { ++actions; }));
  EXPECT_EQ(capture.captures, 0);  // not within the frame that asked
  rig.engine->Step(1.0 / 60);
  EXPECT_EQ(capture.captures, 1);
  EXPECT_EQ(actions, 0);
  EXPECT_FALSE(fs::exists(rig.shot->FilePath()));
  rig.engine->Step(1.0 / 60);
  EXPECT_EQ(actions, 1);
  EXPECT_TRUE(fs::exists(rig.shot->FilePath()));
}

TEST(ScreenShotTake, ASecondShotReplacesTheFirstWhole) {
  PictureCapture capture(1080, 1920);
  ShotRig rig(&capture);
  rig.Run(rig.shot->ITakeScreenShot());
  // A flat picture stays flat when scaled, so every byte must be 200. Anything left of the first
  // shot, such as its blue of 77, would show.
  for (uint8_t& v : capture.frame.rgb) v = 200;
  rig.Run(rig.shot->ITakeScreenShot());
  const RgbImage saved = rig.Saved();
  EXPECT_EQ(saved.width, 281);
  for (uint8_t v : saved.rgb) ASSERT_EQ(v, 200);
  // The picture is written under this name on its way to the final one, and a finished shot leaves
  // no such file behind.
  EXPECT_FALSE(fs::exists(rig.shot->FilePath() + ".part"));
}

TEST(ScreenShotTake, NoFrameOrNoWayToWriteItRunsNoActionAndSaysWhy) {
  struct Case {
    const char* what;
    bool has_capture;
    bool capture_fails;
    bool folder_blocked;
    const char* reason;
  };
  const Case cases[] = {
      {"no frame capture", false, false, false, "cannot read its frame back"},
      {"capture fails", true, true, false, "the frame is gone"},
      {"cannot write", true, false, true, "cannot write"},
  };
  for (const Case& c : cases) {
    PictureCapture capture(1080, 1920);
    capture.fail = c.capture_fails;
    ShotRig rig(c.has_capture ? &capture : nullptr);
    // A folder where the file should go cannot be replaced by a file.
    if (c.folder_blocked) fs::create_directories(rig.shot->FilePath() + ".part");
    // Begins after the rig is built, so nothing logged during the set-up enters the count of two
    // lines: the path first, then the reason.
    test::LogCapture log;
    int actions = 0;
    rig.Run(rig.shot->ITakeScreenShot([&] { ++actions; }));
    EXPECT_EQ(actions, 0) << c.what;
    EXPECT_FALSE(fs::is_regular_file(rig.shot->FilePath())) << c.what;
    ASSERT_EQ(log.lines().size(), 2u) << c.what;
    EXPECT_EQ(log.lines()[0], "warning: ScreenshotPath---->" + rig.shot->FilePath()) << c.what;
    EXPECT_NE(log.lines()[1].find(c.reason), std::string::npos) << log.lines()[1];
  }
}

TEST(ScreenShotLoad, AMissingFileGivesABlankTextureOfTheSizeAskedFor) {
  struct Case {
    int screen_w, screen_h;
    int width, height;  // 0: LoadScreenShot() with the screen's width at 580
    int want_w, want_h;
  };
  // The blank width follows the screen's shape, not its size: 580 / 1920 x 1080 and 580 / 1280 x
  // 720 are both 326.25, cut to 326. The wide screen gives 580 / 1080 x 1920 = 1031.1, cut to
  // 1031.
  const Case cases[] = {
      {1080, 1920, 0, 0, 326, 580},
      {720, 1280, 0, 0, 326, 580},
      {1920, 1080, 0, 0, 1031, 580},
      {1080, 1920, 100, 40, 100, 40},
  };
  for (const Case& c : cases) {
    ShotRig rig(nullptr, c.screen_w, c.screen_h);
    test::LogCapture log;
    const Texture t =
        c.width ? rig.shot->LoadScreenShot(c.width, c.height) : rig.shot->LoadScreenShot();
    EXPECT_EQ(t.width(), c.want_w);
    EXPECT_EQ(t.height(), c.want_h);
    // The blank texture has its pixels allocated in full: 326 x 580 x 3 = 567240 bytes in the
    // first case.
    EXPECT_EQ(t.image.rgb.size(), size_t(c.want_w) * c.want_h * 3);
    EXPECT_EQ(t.name, "");  // never decoded
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0], "warning: ScreenshotPath---->" + rig.shot->FilePath());
  }
}

TEST(ScreenShotLoad, AFileThatIsNoPngLeavesTheBlankTextureAndAGivenPathIsRead) {
  // The frame is smaller than the rig's default 1080x1920 screen, which separates two widths: the
  // blank texture takes the screen's 326, the saved picture the frame's 300.
  PictureCapture capture(600, 1000);
  ShotRig rig(&capture);
  const std::string junk = (rig.dir / "junk.png").string();
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // load.
  std::ofstream(junk) << "not a picture";
  {
    test::LogCapture log;
    const Texture t = rig.shot->LoadScreenShot(junk);
    EXPECT_EQ(t.width(), 326);
    EXPECT_EQ(t.height(), 580);
    EXPECT_EQ(t.name, "");
    EXPECT_EQ(log.lines().size(), 2u);
  }
  rig.Run(rig.shot->ITakeScreenShot());
  const std::string copy = (rig.dir / "copy.png").string();
  fs::copy_file(rig.shot->FilePath(), copy);
  // The size passed in matters when there is nothing to decode. Here the file is good, so 10x10 is
  // ignored.
  const Texture t = rig.shot->LoadScreenShot(copy, 10, 10);
  EXPECT_EQ(t.width(), 300);  // 500 / 1000 x 600
  EXPECT_EQ(t.height(), 500);
  EXPECT_EQ(t.name, "スクショ");
}

TEST(ScreenShotCapture, TheFrameAsItIsIntoTheFileName) {
  // Scaled to 500 high, this frame would be 250 wide, so 200x400 shows that the scaling was
  // skipped. PNG loses nothing, which lets the test compare every byte.
  PictureCapture capture(200, 400);
  ShotRig rig(&capture);
  int actions = 0;
  rig.Run(rig.shot->ICaptureScreenshot([&] { ++actions; }));
  EXPECT_EQ(actions, 1);
  const RgbImage saved = rig.Saved();
  EXPECT_EQ(saved.width, 200);
  EXPECT_EQ(saved.height, 400);
  EXPECT_EQ(saved.rgb, capture.frame.rgb);
}

}  // namespace
}  // namespace qm
