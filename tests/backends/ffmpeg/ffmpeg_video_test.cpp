// The FFmpeg decoder on small clips in tests/data/video: colours.webm is 64x48 at 12 frames a
// second, three red frames, three green, six blue (1 s); odd.webm is 37x23 at 12 frames a
// second, six pictures of a moving test pattern each held for two frames (lossless, so the held
// frames decode the same); broken.webm is colours.webm's first 120 bytes and text.webm is a line
// of text. The pictures a clip hands out are checked against the file decoded straight into RGBA.
#include "backends/ffmpeg/ffmpeg_video.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace qm {
namespace {

namespace fs = std::filesystem;

const fs::path kDir = std::filesystem::path(QM_TEST_DATA_DIR) / "video";

std::vector<uint8_t> Rgba(const VideoClip& c, size_t frame) {
  // Room past the end, filled with a mark, to see that nothing is written there.
  std::vector<uint8_t> px(size_t(c.width) * c.height * 4 + 64, 0xA5);
  c.PictureRgba(c.pictures.at(frame), px.data());
  for (size_t i = px.size() - 64; i < px.size(); ++i)
    EXPECT_EQ(px[i], 0xA5) << c.file << " frame " << frame << ": written past the end";
  px.resize(px.size() - 64);
  return px;
}

std::array<int, 4> PixelAt(const VideoClip& c, size_t frame, int x, int y) {
  const auto px = Rgba(c, frame);
  const uint8_t* p = px.data() + (size_t(y) * c.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// Decodes `file` frame by frame, converting each to RGBA in one go, as the clip's pictures would
// be if they were kept whole, and hands each to `take` in turn (one at a time: the opening whole
// would take 300 MB). How many frames there were; 0 when it cannot be read.
size_t StraightRgba(const fs::path& file,
                    const std::function<void(size_t, const std::vector<uint8_t>&)>& take) {
  size_t n = 0;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) return 0;
  avformat_find_stream_info(format, nullptr);
  const AVCodec* codec = nullptr;
  const int si = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  AVCodecContext* dec = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(dec, format->streams[si]->codecpar);
  avcodec_open2(dec, codec, nullptr);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  SwsContext* sws = nullptr;
  std::vector<uint8_t> scratch;
  auto drain = [&] {
    while (avcodec_receive_frame(dec, frame) == 0) {
      const int w = frame->width, h = frame->height, row = w * 4, stride = (row + 63) & ~63;
      sws = sws_getCachedContext(sws, w, h, AVPixelFormat(frame->format), w, h, AV_PIX_FMT_RGBA,
                                 SWS_BILINEAR, nullptr, nullptr, nullptr);
      scratch.assign(size_t(stride) * h + 128, 0);
      uint8_t* a = scratch.data() + (64 - reinterpret_cast<uintptr_t>(scratch.data()) % 64) % 64;
      uint8_t* dst[4] = {a, nullptr, nullptr, nullptr};
      const int strides[4] = {stride, 0, 0, 0};
      sws_scale(sws, frame->data, frame->linesize, 0, h, dst, strides);
      std::vector<uint8_t> px(size_t(row) * h);
      for (int y = 0; y < h; ++y)
        std::memcpy(px.data() + size_t(y) * row, a + size_t(y) * stride, row);
      take(n++, px);
      av_frame_unref(frame);
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == si) avcodec_send_packet(dec, packet);
    av_packet_unref(packet);
    drain();
  }
  avcodec_send_packet(dec, nullptr);
  drain();
  sws_freeContext(sws);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&dec);
  avformat_close_input(&format);
  return n;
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
  for (size_t i = 0; i < 12; ++i)
    EXPECT_NEAR(clip->times[i], double(i) / 12, 1e-3) << "frame " << i;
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

// Whatever form the clip keeps its pictures in, each frame comes back exactly as the file decodes
// to; a frame shares the picture before only when it is the same, and the pictures take less than
// 4:2:0 kept whole would (small clips pay for their tiles' padding).
TEST(FfmpegVideo, PicturesComeBackExactlyAndHeldFramesAreKeptOnce) {
  struct Case {
    fs::path file;
    size_t at_least_held;  // frames known to repeat the one before
    double most;           // the most its pictures take, as a share of 4:2:0 kept whole
  };
  FfmpegVideoDecoder decoder;
  for (const Case& c : {Case{kDir / "colours.webm", 0, 1.0}, Case{kDir / "odd.webm", 6, 2.0},
                        // Much of the opening's picture stands still from frame to frame.
                        Case{fs::path(QM_CONTENT_DIR) / "video" / "opening.webm", 0, 0.6}}) {
    std::string error;
    auto clip = decoder.Decode(c.file, &error);
    ASSERT_TRUE(clip) << error;
    ASSERT_GT(clip->FrameCount(), 0u) << c.file;
    ASSERT_EQ(clip->pictures.size(), clip->FrameCount()) << c.file;
    EXPECT_EQ(clip->pictures[0], 0u) << c.file;
    size_t held = 0;
    std::vector<uint8_t> before;
    const size_t frames = StraightRgba(c.file, [&](size_t i, const std::vector<uint8_t>& want) {
      ASSERT_LT(i, clip->FrameCount()) << c.file;
      ASSERT_EQ(want.size(), size_t(clip->width) * clip->height * 4) << c.file;
      EXPECT_TRUE(Rgba(*clip, i) == want) << c.file << " frame " << i;
      if (i > 0) {
        const bool same = want == before;
        held += same;
        // Pictures are numbered in order: the same as the frame before's, or the next.
        EXPECT_EQ(clip->pictures[i], clip->pictures[i - 1] + (same ? 0 : 1)) << c.file << " " << i;
      }
      before = want;
    });
    EXPECT_EQ(frames, clip->FrameCount()) << c.file;
    EXPECT_GE(held, c.at_least_held) << c.file;
    EXPECT_EQ(clip->PictureCount(), frames - held) << c.file;
    // Against the pictures kept whole as 4:2:0, with room for a spare chunk of the tiles (256 of
    // 384 bytes) and their lists.
    const double yuv = double(clip->width) * clip->height * 1.5 * double(clip->PictureCount());
    EXPECT_LE(double(clip->BytesHeld()), c.most * yuv + 256 * 384 + 4096 * clip->PictureCount())
        << c.file;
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
