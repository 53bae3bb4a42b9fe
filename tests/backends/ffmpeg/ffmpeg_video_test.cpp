// The FFmpeg decoder on small clips in tests/data/video: colours.webm is 64x48 at 12 frames a
// second, three red frames, three green, six blue (1 s); broken.webm is its first 120 bytes and
// text.webm is a line of text.
#include "backends/ffmpeg/ffmpeg_video.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace qm {
namespace {

namespace fs = std::filesystem;

const fs::path kDir = std::filesystem::path(QM_TEST_DATA_DIR) / "video";

std::array<int, 4> PixelAt(const VideoClip& c, size_t frame, int x, int y) {
  const uint8_t* p = c.frames[frame].data() + (size_t(y) * c.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST(FfmpegVideo, DecodesEveryFrameWithItsTimeAndColour) {
  FfmpegVideoDecoder decoder;
  std::string error;
  auto clip = decoder.Decode(kDir / "colours.webm", &error);
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->width, 64);
  EXPECT_EQ(clip->height, 48);
  ASSERT_EQ(clip->FrameCount(), 12u);
  ASSERT_EQ(clip->times.size(), 12u);
  EXPECT_NEAR(clip->length, 1.0, 1e-6);
  for (size_t i = 0; i < 12; ++i) {
    EXPECT_NEAR(clip->times[i], double(i) / 12, 1e-3) << "frame " << i;
    EXPECT_EQ(clip->frames[i].size(), size_t(64) * 48 * 4);
  }
  // Colours survive the round trip through the encoder within a few steps.
  struct Case {
    size_t frame;
    std::array<int, 4> rgba;
  };
  for (const Case& c :
       {Case{0, {255, 0, 0, 255}}, Case{2, {255, 0, 0, 255}}, Case{3, {0, 255, 0, 255}},
        Case{5, {0, 255, 0, 255}}, Case{6, {0, 0, 255, 255}}, Case{11, {0, 0, 255, 255}}}) {
    for (auto [x, y] : {std::pair{0, 0}, std::pair{32, 24}, std::pair{63, 47}}) {
      const auto px = PixelAt(*clip, c.frame, x, y);
      for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(px[k], c.rgba[k], 12)
            << "frame " << c.frame << " at " << x << "," << y << " channel " << k;
    }
  }
  // The frame shown at a time: the last one starting at or before it.
  struct At {
    double t;
    size_t frame;
  };
  for (const At& a : {At{-1, 0}, At{0, 0}, At{0.08, 0}, At{1.0 / 12 + 1e-4, 1}, At{0.5, 6},
                      At{0.999, 11}, At{5, 11}})
    EXPECT_EQ(clip->FrameAt(a.t), a.frame) << "t=" << a.t;
}

// The clips the game ships (scripts/make-clips.sh): 540x960 at 24 frames a second, each frame
// opaque; both begin under a night-blue sky (the opening at the last of the night, before dawn).
TEST(FfmpegVideo, TheShippedClipsDecodeWhole) {
  struct Case {
    const char* clip;
    double length;
  };
  FfmpegVideoDecoder decoder;
  for (const Case& c : {Case{"opening", 6.0}, Case{"ending_train", 8.5}}) {
    std::string error;
    auto clip = decoder.Decode(fs::path(QM_CONTENT_DIR) / "video" / (std::string(c.clip) + ".webm"),
                               &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->width, 540) << c.clip;
    EXPECT_EQ(clip->height, 960) << c.clip;
    EXPECT_NEAR(clip->length, c.length, 1e-3) << c.clip;
    EXPECT_EQ(clip->FrameCount(), static_cast<size_t>(std::lround(c.length * 24))) << c.clip;
    for (size_t f : {size_t(0), clip->FrameCount() / 2, clip->FrameCount() - 1}) {
      const auto top = PixelAt(*clip, f, 270, 20);
      EXPECT_EQ(top[3], 255) << c.clip << " frame " << f;
    }
    // The sky at the top of the first frame is a deep blue.
    const auto sky = PixelAt(*clip, 0, 270, 20);
    EXPECT_GT(sky[2], sky[0]) << c.clip;
    EXPECT_LT(sky[0] + sky[1] + sky[2], 3 * 110) << c.clip;
  }
}

TEST(FfmpegVideo, ABadClipIsAnErrorNamingTheFile) {
  FfmpegVideoDecoder decoder;
  struct Case {
    const char* file;
    const char* says;
  };
  for (const Case& c : {Case{"missing.webm", "no such video clip"},
                        Case{"broken.webm", "cannot open the video clip"},
                        Case{"text.webm", "cannot open the video clip"}}) {
    std::string error;
    const std::filesystem::path file = kDir / c.file;
    EXPECT_FALSE(decoder.Decode(file, &error)) << c.file;
    EXPECT_EQ(error.rfind(file.string() + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  // A folder is not a clip either.
  std::string error;
  EXPECT_FALSE(decoder.Decode(kDir, &error));
  EXPECT_NE(error.find("no such video clip"), std::string::npos) << error;
}

}  // namespace
}  // namespace qm
