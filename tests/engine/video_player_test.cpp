// The video player on the game clock: playing, pausing, stopping, seeking, the end of the clip,
// what the draw list gets (and when its frame serial changes), and clips that cannot be loaded.
// Clips here are made in memory by a decoder that fills each frame with its own index.
#include "engine/video_player.h"

#include <gtest/gtest.h>

#include "backends/headless/headless_services.h"
#include "engine/graphics.h"
#include "support/log_capture.h"
#include "test_scene.h"

namespace qm {
namespace {

// Frames of 4x2 pixels, frame i filled with the byte i, at `fps`; or an error when `fail` is set.
class MemoryDecoder : public VideoDecoder {
 public:
  int frames = 10;
  double fps = 10;
  std::string fail;
  std::vector<std::filesystem::path> asked;

  std::shared_ptr<const VideoClip> Decode(const std::filesystem::path& file,
                                          std::string* error) override {
    asked.push_back(file);
    if (!fail.empty()) {
      *error = file.string() + ": " + fail;
      return nullptr;
    }
    auto c = std::make_shared<VideoClip>();
    c->file = file.string();
    c->width = 4;
    c->height = 2;
    for (int i = 0; i < frames; ++i) {
      c->times.push_back(i / fps);
      c->frames.emplace_back(4 * 2 * 4, static_cast<uint8_t>(i));
    }
    c->length = frames / fps;
    return c;
  }
};

struct VideoFixture : test::EngineFixture {
  MemoryDecoder decoder;
  DiskFiles files{"/tmp/unused", "/tmp/unused", "/content"};
  VideoPlayer* player = nullptr;
  Object* object = nullptr;

  VideoFixture() {
    engine.platform().video = &decoder;
    engine.platform().files = &files;
    object = &Make("Movie", Space::UI);
    player = &object->Add<VideoPlayer>();
    player->clip = "opening";
    player->size = {540, 960};
    player->order = 7;
    player->Awake();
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
  EXPECT_EQ(d.pixels, f.player->loaded()->frames[0].data());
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
