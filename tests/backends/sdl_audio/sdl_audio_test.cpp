// The SDL_mixer audio service on SDL's dummy driver: it opens without a device, plays known
// sounds and music, warns once about unknown names, fades on game time, and serves the sound
// manager's channels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "backends/sdl_audio/sdl_audio.h"
#include "engine/debug.h"

namespace qm {
namespace {

// The log sink below is a lambda without captures, so it collects into a global; SetUp empties it
// for each test.
std::vector<std::string> g_warnings;

class SdlAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL picks its driver when audio is opened, so the variable has to be set before Create; the
    // last argument replaces a value already in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    g_warnings.clear();
    Debug::SetSink([](std::string_view level, std::string_view text) {
      // Matching the middle of the word accepts both "Warning" and "warning" as the level.
      if (level.find("arn") != std::string_view::npos) g_warnings.emplace_back(text);
    });
    audio = SdlAudio::Create(QM_CONTENT_DIR);
    ASSERT_NE(audio, nullptr);
  }
  void TearDown() override {
    // The service goes first, so whatever it logs while shutting down still finds the sink in
    // place.
    audio.reset();
    Debug::SetSink(nullptr);
  }
  std::unique_ptr<SdlAudio> audio;
};

TEST_F(SdlAudioTest, OpensOnTheDummyDriverAndPlaysKnownSounds) {
  audio->Play("item_get");
  EXPECT_TRUE(audio->IsPlaying("item_get"));
  EXPECT_FALSE(audio->IsPlaying("btn_tap"));
  audio->Stop("item_get");
  EXPECT_FALSE(audio->IsPlaying("item_get"));
  // The sink was installed before Create, so this covers opening the device too. front() is
  // evaluated only when the check fails, and then the list is not empty.
  EXPECT_TRUE(g_warnings.empty()) << g_warnings.front();
}

TEST_F(SdlAudioTest, AnUnknownNameIsWarnedOnceAndPlaysNothing) {
  audio->Play("no_such_sound");
  audio->Play("no_such_sound");
  EXPECT_FALSE(audio->IsPlaying("no_such_sound"));
  EXPECT_EQ(g_warnings.size(), 1u);
  audio->PlayMusic("no_such_music");
  EXPECT_EQ(audio->music(), "");
  EXPECT_EQ(g_warnings.size(), 2u);
}

TEST_F(SdlAudioTest, MusicFadesOutOnGameTime) {
  audio->PlayMusic("stage", 1.0f);
  EXPECT_EQ(audio->music(), "stage");
  audio->Update(1.0);
  // The fade lasts two seconds of Update time: after one second the track still counts as playing,
  // after the second it is gone. No real time has to pass.
  audio->StopMusic(2.0f);
  audio->Update(1.0);
  EXPECT_EQ(audio->music(), "stage");
  audio->Update(1.0);
  EXPECT_EQ(audio->music(), "");
}

TEST_F(SdlAudioTest, AFadingStopEndsTheSoundAfterItsFade) {
  audio->Play("warp_01");
  audio->Stop("warp_01", 0.5f);
  EXPECT_TRUE(audio->IsPlaying("warp_01"));
  audio->Update(0.6);
  EXPECT_FALSE(audio->IsPlaying("warp_01"));
}

TEST_F(SdlAudioTest, CategoryVolumesAndPauseAreKept) {
  audio->SetCategoryVolume("BGM", 0.5f);
  EXPECT_FLOAT_EQ(audio->CategoryVolume("BGM"), 0.5f);
  EXPECT_FLOAT_EQ(audio->CategoryVolume("SE"), 1.0f);
  audio->Play("crossing_01");
  audio->PauseAll();
  audio->ResumeAll();
  EXPECT_TRUE(audio->IsPlaying("crossing_01"));
}

TEST_F(SdlAudioTest, ServesTheSoundManagersChannelsAndPackages) {
  SoundBackend backend = audio->sound_backend();
  ASSERT_NE(backend.channels, nullptr);
  ASSERT_TRUE(backend.packages->Ready("se"));
  const AudioClip* clip = nullptr;
  for (const AudioClip* c : backend.packages->Clips("se"))
    if (c->name == "serif_tap") clip = c;
  ASSERT_NE(clip, nullptr);
  auto channel = backend.channels->Open("SE00");
  channel->SetClip(clip);
  channel->Play();
  EXPECT_EQ(channel->state(), AudioChannel::State::Playing);
  channel->Pause();
  EXPECT_EQ(channel->state(), AudioChannel::State::Paused);
  // The channel was already paused by its owner, so the service-wide pause and resume must leave
  // it paused; only its own UnPause starts it again.
  audio->PauseAll();
  audio->ResumeAll();  // the manager's pause holds
  EXPECT_EQ(channel->state(), AudioChannel::State::Paused);
  channel->UnPause();
  EXPECT_EQ(channel->state(), AudioChannel::State::Playing);
  channel->Stop();
  EXPECT_EQ(channel->state(), AudioChannel::State::Stopped);
}

// How long the banks take is bench/sound_bench.cpp's business; here only that it is told.
TEST_F(SdlAudioTest, SaysHowLongTheBanksTook) {
  // The bound is only zero, so a slow machine cannot fail the test; the measured time is printed
  // instead.
  EXPECT_GE(audio->startup_ms(), 0.0);
  EXPECT_TRUE(audio->sound_backend().packages->Ready("bgm"));
  std::printf("start-up: %.1f ms\n", audio->startup_ms());
}

}  // namespace
}  // namespace qm
