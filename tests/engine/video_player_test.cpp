// The video player on the game clock: playing, pausing, stopping, seeking, the end of the clip,
// what the draw list gets (and when its frame serial changes), and clips that cannot be loaded.
// Clips here are made in memory by a decoder that fills each picture with the index of the frame
// that first shows it; held frames show the picture before.
#include "engine/video_player.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <set>
#include <thread>

#include "backends/headless/headless_services.h"
#include "engine/graphics.h"
#include "support/log_capture.h"
#include "support/rgba_clip.h"
#include "test_scene.h"

namespace qm {
namespace {

// Frames of 4x2 pixels at `fps`, frame i filled with the byte i unless it is `held` (then it
// shows the picture before); or an error when `fail` is set.
class MemoryDecoder : public VideoDecoder {
 public:
  int frames = 10;
  double fps = 10;
  std::set<int> held;
  std::string fail;
  std::vector<std::filesystem::path> asked;
  std::shared_ptr<const test::RgbaClip> made;

  std::shared_ptr<const VideoClip> Decode(const std::filesystem::path& file,
                                          std::string* error) override {
    asked.push_back(file);
    if (!fail.empty()) {
      *error = file.string() + ": " + fail;
      return nullptr;
    }
    auto c = std::make_shared<test::RgbaClip>();
    c->file = file.string();
    c->width = 4;
    c->height = 2;
    for (int i = 0; i < frames; ++i)
      c->AddFrame(i / fps, std::vector<uint8_t>(4 * 2 * 4, static_cast<uint8_t>(i)),
                  i > 0 && held.count(i));
    c->length = frames / fps;
    made = c;
    return c;
  }
};

struct VideoFixture : test::EngineFixture {
  MemoryDecoder decoder;
  DiskFiles files{"/tmp/unused", "/tmp/unused", "/content"};
  VideoPlayer* player = nullptr;
  Object* object = nullptr;

  explicit VideoFixture(std::set<int> held = {}) {
    decoder.held = std::move(held);
    engine.platform().video = &decoder;
    engine.platform().files = &files;
    object = &Make("Movie", Space::UI);
    player = &object->Add<VideoPlayer>();
    player->clip = "opening";
    player->size = {540, 960};
    player->order = 7;
    player->Awake();
    player->WaitForClip();
  }
  // The image items of the current draw list.
  std::vector<DrawItem> Images() const {
    std::vector<DrawItem> out;
    for (const DrawItem& d : engine.BuildDrawList())
      if (d.kind == DrawItem::Image) out.push_back(d);
    return out;
  }
  // The frame the draw list shows (the byte its pixels are filled with), or -1 for none.
  int ShownFrame() const {
    const auto images = Images();
    return images.empty() ? -1 : images[0].pixels[0];
  }
};

TEST(VideoPlayer, LoadsItsClipFromTheVideoFolderWhenItWakes) {
  VideoFixture f;
  ASSERT_EQ(f.decoder.asked.size(), 1u);
  EXPECT_EQ(f.decoder.asked[0], std::filesystem::path("/content/video/opening.webm"));
  ASSERT_TRUE(f.player->loaded());
  EXPECT_DOUBLE_EQ(f.player->length(), 1.0);
  // Nothing is shown, nor does time pass, before it plays.
  f.Frames(30);
  EXPECT_EQ(f.ShownFrame(), -1);
  EXPECT_FALSE(f.player->playing());
  EXPECT_DOUBLE_EQ(f.player->time(), 0);
}

// A decoder that holds every decode until the test lets it go.
class GatedDecoder : public MemoryDecoder {
 public:
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  std::shared_ptr<const VideoClip> Decode(const std::filesystem::path& file,
                                          std::string* error) override {
    opened.wait();
    return MemoryDecoder::Decode(file, error);
  }
};

TEST(VideoPlayer, DecodesOnAWorkerThreadWhileTheFramesGoOnAndPlayWaitsForIt) {
  for (bool play_early : {false, true}) {
    test::EngineFixture f;
    GatedDecoder decoder;
    DiskFiles files{"/tmp/unused", "/tmp/unused", "/content"};
    f.engine.platform().video = &decoder;
    f.engine.platform().files = &files;
    VideoPlayer& p = f.Make("Movie", Space::UI).Add<VideoPlayer>();
    p.clip = "opening";
    p.Awake();  // returns while the decoder is held
    f.Frames(5);
    EXPECT_TRUE(p.decoding());
    EXPECT_FALSE(p.loaded());
    EXPECT_DOUBLE_EQ(p.length(), 0);
    decoder.gate.set_value();
    if (play_early) {
      p.Play();  // waits for the decode, then plays from its start
      EXPECT_TRUE(p.playing());
    } else {
      // Taken by the frames once it is there, without a call that needs it.
      for (int i = 0; i < 600 && p.decoding(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        f.Frames(1);
      }
      EXPECT_FALSE(p.playing());
    }
    EXPECT_FALSE(p.decoding()) << play_early;
    ASSERT_TRUE(p.loaded()) << play_early;
    EXPECT_DOUBLE_EQ(p.length(), 1.0);
  }
}

TEST(VideoPlayer, PlaysOnTheGameClockAndHoldsTheLastFrameAtTheEnd) {
  VideoFixture f;
  f.player->Play();
  EXPECT_TRUE(f.player->playing());
  EXPECT_EQ(f.ShownFrame(), 0);
  // Steps of the game clock, then the time, the frame and whether it still plays.
  struct Step {
    int frames;
    double time;
    int frame;
    bool playing;
  };
  for (const Step& s : {Step{6, 0.1, 1, true}, Step{24, 0.5, 5, true}, Step{29, 0.9833, 9, true},
                        Step{1, 1.0, 9, false}, Step{30, 1.0, 9, false}}) {
    f.Frames(s.frames);
    EXPECT_NEAR(f.player->time(), s.time, 1e-3) << "after " << s.frames << " more frames";
    EXPECT_EQ(f.ShownFrame(), s.frame) << "at " << s.time;
    EXPECT_EQ(f.player->playing(), s.playing) << "at " << s.time;
  }
  // Played again from the end, it starts over.
  f.player->Play();
  EXPECT_DOUBLE_EQ(f.player->time(), 0);
  EXPECT_EQ(f.ShownFrame(), 0);
}

TEST(VideoPlayer, PauseHoldsTheFrameStopHidesItAndSetTimeStaysInTheClip) {
  VideoFixture f;
  f.player->Play();
  f.Frames(21);  // 0.35 s
  f.player->Pause();
  f.Frames(30);
  EXPECT_NEAR(f.player->time(), 0.35, 1e-9);
  EXPECT_EQ(f.ShownFrame(), 3);
  EXPECT_FALSE(f.player->playing());

  struct Seek {
    double to, time;
    int frame;
  };
  for (const Seek& s : {Seek{0.55, 0.55, 5}, Seek{-2, 0, 0}, Seek{7, 1.0, 9}, Seek{0.1, 0.1, 1}}) {
    f.player->SetTime(s.to);
    EXPECT_DOUBLE_EQ(f.player->time(), s.time) << "seek to " << s.to;
    EXPECT_EQ(f.ShownFrame(), s.frame) << "seek to " << s.to;
  }
  // Playing on from a seek.
  f.player->Play();
  f.Frames(12);
  EXPECT_NEAR(f.player->time(), 0.3, 1e-9);

  f.player->Stop();
  EXPECT_FALSE(f.player->playing());
  EXPECT_DOUBLE_EQ(f.player->time(), 0);
  EXPECT_EQ(f.ShownFrame(), -1);
  // A pause after a stop shows the first frame.
  f.player->Pause();
  EXPECT_EQ(f.ShownFrame(), 0);
}

TEST(VideoPlayer, IsDrawnLikeASpriteAndItsSerialChangesOnlyWithTheFrame) {
  VideoFixture f;
  f.object->local_position = {100, -200, 0};
  f.object->alpha = 0.5f;
  Object& under = f.Make("Under", Space::UI);
  under.Add<Sprite>().order = 6;
  Object& over = f.Make("Over", Space::UI);
  over.Add<Sprite>().order = 8;
  f.player->Pause();

  const std::vector<DrawItem> list = f.engine.BuildDrawList();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].kind, DrawItem::Sprite);
  EXPECT_EQ(list[2].kind, DrawItem::Sprite);
  const DrawItem& d = list[1];
  ASSERT_EQ(d.kind, DrawItem::Image);
  EXPECT_EQ(d.name, "opening");
  EXPECT_EQ(d.center, (Vec2{640, 1160}));  // the UI plane's origin is the screen's centre, y up
  EXPECT_EQ(d.size, (Vec2{540, 960}));
  EXPECT_FLOAT_EQ(d.color.a, 0.5f);
  ASSERT_NE(d.pixels, nullptr);
  EXPECT_EQ(d.pixels, f.player->pixels());
  EXPECT_EQ(std::vector<uint8_t>(d.pixels, d.pixels + 4 * 2 * 4), f.decoder.made->rgba[0]);
  EXPECT_EQ(d.pixels_w, 4);
  EXPECT_EQ(d.pixels_h, 2);
  EXPECT_EQ(d.image_id, f.player->image_id());

  // Within a frame's time the serial holds; on the next frame it moves.
  const uint64_t s0 = f.Images()[0].image_serial;
  f.player->SetTime(0.05);
  EXPECT_EQ(f.Images()[0].image_serial, s0);
  f.player->SetTime(0.1);
  const uint64_t s1 = f.Images()[0].image_serial;
  EXPECT_NE(s1, s0);
  f.player->SetTime(0.0);
  EXPECT_NE(f.Images()[0].image_serial, s1);

  // Two players never share an id; a hidden object neither draws nor plays.
  VideoPlayer& other = f.Make("Other", Space::UI).Add<VideoPlayer>();
  EXPECT_NE(other.image_id(), f.player->image_id());
  f.player->Play();
  f.object->SetActive(false);
  f.Frames(30);
  EXPECT_TRUE(f.Images().empty());
  EXPECT_DOUBLE_EQ(f.player->time(), 0);
}

TEST(VideoPlayer, ConvertsAPictureOnlyWhenThePictureShownChanges) {
  // Frames 2, 3 and 7 hold the picture before: the pictures are 0 1 1 1 4 5 6 6 8 9.
  VideoFixture f({2, 3, 7});
  EXPECT_EQ(f.decoder.made->PictureCount(), 7u);
  f.player->Pause();
  // Forwards, then backwards, then seeks; drawn at each step. What is shown, whether the serial
  // moved, and how many conversions the clip has had by then.
  struct Step {
    double t;
    int shown;
    bool new_serial;
    size_t asked;
  };
  const Step steps[] = {
      {0.0, 0, false, 1},  {0.05, 0, false, 1},  {0.1, 1, true, 2},   {0.2, 1, false, 2},
      {0.35, 1, false, 2}, {0.4, 4, true, 3},    {0.5, 5, true, 4},   {0.6, 6, true, 5},
      {0.7, 6, false, 5},  {0.8, 8, true, 6},    {0.95, 9, true, 7},  {0.75, 6, true, 8},
      {0.65, 6, false, 8}, {0.3, 1, true, 9},    {0.15, 1, false, 9}, {0.0, 0, true, 10},
      {1.0, 9, true, 11},  {0.99, 9, false, 11},
  };
  uint64_t serial = f.Images()[0].image_serial;
  for (const Step& s : steps) {
    f.player->SetTime(s.t);
    const auto images = f.Images();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].pixels[0], s.shown) << "t=" << s.t;
    EXPECT_EQ(images[0].image_serial != serial, s.new_serial) << "t=" << s.t;
    EXPECT_EQ(f.decoder.made->asked, s.asked) << "t=" << s.t;
    EXPECT_EQ(f.player->conversions(), s.asked) << "t=" << s.t;
    serial = images[0].image_serial;
  }
  // Played on the game clock and drawn every frame, each picture is converted once.
  f.player->SetTime(0);
  const size_t before = f.player->conversions();
  f.player->Play();
  for (int i = 0; i < 70; ++i) {
    f.Frames(1);
    f.Images();
  }
  EXPECT_FALSE(f.player->playing());
  EXPECT_EQ(f.player->conversions() - before, 7u);
  // A new clip is converted afresh even where its picture number is the same.
  auto other = std::make_shared<test::RgbaClip>();
  other->width = 4;
  other->height = 2;
  other->AddFrame(0, std::vector<uint8_t>(4 * 2 * 4, 77));
  other->length = 1;
  f.player->SetClip(other);
  f.player->SetTime(0);
  EXPECT_EQ(f.ShownFrame(), 77);
}

TEST(VideoPlayer, AClipThatCannotBeHadIsLoggedAndShowsNothing) {
  struct Case {
    const char* name;
    bool decoder;
    std::string fail;
    std::string logged;
  };
  for (const Case& c :
       {Case{"no decoder", false, "", "/content/video/opening.webm: cannot play the video"},
        Case{"a broken clip", true, "cannot open the video clip: Invalid data",
             "/content/video/opening.webm: cannot open the video clip: Invalid data"}}) {
    test::LogCapture log;
    test::EngineFixture f;
    MemoryDecoder decoder;
    decoder.fail = c.fail;
    DiskFiles files{"/tmp/unused", "/tmp/unused", "/content"};
    f.engine.platform().files = &files;
    if (c.decoder) f.engine.platform().video = &decoder;
    VideoPlayer& p = f.Make("Movie", Space::UI).Add<VideoPlayer>();
    p.clip = "opening";
    p.Awake();
    p.WaitForClip();  // the decode's failure is logged when it ends
    ASSERT_EQ(log.lines().size(), 1u) << c.name;
    EXPECT_EQ(log.lines()[0].rfind("error: ", 0), 0u) << log.lines()[0];
    EXPECT_NE(log.lines()[0].find(c.logged), std::string::npos) << log.lines()[0];
    EXPECT_NE(log.lines()[0].find("\"Movie\""), std::string::npos) << log.lines()[0];
    EXPECT_FALSE(p.loaded()) << c.name;
    p.Play();
    f.Frames(10);
    EXPECT_FALSE(p.playing()) << c.name;
    EXPECT_DOUBLE_EQ(p.length(), 0) << c.name;
    for (const DrawItem& d : f.engine.BuildDrawList()) EXPECT_NE(d.kind, DrawItem::Image) << c.name;
  }
}

}  // namespace
}  // namespace qm
