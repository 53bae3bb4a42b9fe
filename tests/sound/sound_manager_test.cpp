// The sound manager over recording channels and in-memory packages: the queue (one
// start per frame, merged duplicates), the 15 effect channels, music fades and clip volume,
// normalisation, loop counts, pause and resume, waiting before the first frame, the singleton.
#include <gtest/gtest.h>

#include <algorithm>

#include "backends/headless/headless_audio.h"
#include "engine/debug.h"
#include "engine/engine.h"
#include "engine/scene.h"
#include "sound/recording_channels.h"
#include "sound/sound_manager.h"
#include "sound/sound_shortcuts.h"

namespace qm {
namespace {

// Drives a SoundManager frame by frame over fakes and checks which clips reach which channels. A
// Rig owns the fake channels and packages plus an engine whose scene holds the manager; a test
// makes requests, calls Frame, then reads channel state or the recorded starts. Effect requests
// wait in a queue for a later frame, while music requests and stops act on the channel at once
// when the manager is awake. It wakes in the first frame, which is why tests usually step once
// before asking for anything. Expected times are counted in steps of 0.1 s, so 2 s is 20 frames.
constexpr double kFrame = 0.1;

struct Rig {
  HeadlessAudio audio;
  RecordingChannels channels;
  MemoryPackages packages;
  std::unique_ptr<Engine> engine;
  SoundManager* sm = nullptr;

  Rig() {
    // The se package ends up with 3 + 1 + 16 = 20 clips, the count expected of seIndex below. The
    // 100 s clips outlast the tests that play them and so keep their channels busy.
    for (const char* n : {"a", "b", "c"}) packages.Add("se", n, 1.0);
    packages.Add("se", "short", 0.25);
    for (int i = 0; i < 16; ++i) packages.Add("se", "s" + std::to_string(i), 100.0);
    packages.Add("bgm", "m1", 30.0);
    packages.Add("bgm", "m2", 30.0);
    engine = std::make_unique<Engine>(Platform{.audio = &audio});
    auto scene = std::make_unique<Scene>(*engine, "Test");
    sm = &scene->Create("Sound").Add<SoundManager>(SoundBackend{&channels, &packages});
    engine->AdoptScene(std::move(scene));
  }
  ~Rig() { engine.reset(); }  // the manager's channels go before the recording set

  void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      // Clip time advances before the manager steps, so a clip that runs out in this frame has
      // already freed its channel when the queue is handled. A clip started by Step gains its
      // first 0.1 s in the next frame.
      channels.Update(kFrame);
      engine->Step(kFrame);
    }
  }
  // Empties the record as it returns it, so successive checks see separate frames. Entries read
  // channel:clip, as in "SE00:a".
  std::vector<std::string> Starts() { return channels.TakeStarts(); }
  RecordingChannel& Bgm() { return *channels.Find("BGM"); }
  RecordingChannel& Se(int i) {
    // Channel names carry two digits: 7 gives "SE07" and 10 gives "SE10". The index must be 0 to
    // 14.
    return *channels.Find("SE" + std::string(i < 10 ? "0" : "") + std::to_string(i));
  }
  int PlayingEffects() {
    int n = 0;
    for (int i = 0; i < SoundManager::SE_CHANNEL_NUM; ++i) n += Se(i).IsPlaying();
    return n;
  }
};

using Starts = std::vector<std::string>;

TEST(SoundManagerCreation, OpensOneLoopingMusicChannelAndFifteenEffectChannels) {
  Rig r;
  ASSERT_EQ(r.channels.channels().size(), 16u);
  EXPECT_TRUE(r.Bgm().loop());
  EXPECT_FALSE(r.sm->isAwaken());
  r.Frame();
  EXPECT_TRUE(r.sm->isAwaken());
  EXPECT_TRUE(r.sm->isLoaded("se"));
  EXPECT_TRUE(r.sm->isLoaded("bgm"));
  EXPECT_EQ(r.sm->seIndex(), 20);
  EXPECT_EQ(r.sm->bgmIndex(), 2);
  EXPECT_EQ(r.sm->loopCountSettingDic().at("a"), 1);
  EXPECT_FALSE(r.sm->loopCountSettingDic().contains("m1"));
  EXPECT_EQ(r.sm->normalizeDic().at("m1"), 1.0f);
}

// Asking again for a loaded package must neither start a second load nor enter its clips twice,
// which would push seIndex past 20.
TEST(SoundManagerCreation, APackageIsLoadedOnce) {
  Rig r;
  r.Frame();
  r.sm->loadSE("se");
  r.sm->loadBGM("bgm");
  r.Frame();
  EXPECT_EQ(r.packages.starts("se"), 1);
  EXPECT_EQ(r.packages.starts("bgm"), 1);
  EXPECT_EQ(r.sm->seIndex(), 20);
}

// The newcomer is gone as soon as adoption returns. Recorded and Instance still give the first
// manager, which goes on playing although the scene it was created in has been replaced.
TEST(SoundManagerCreation, ASecondManagerDestroysItselfAndTheFirstSurvivesSceneChanges) {
  Rig r;
  r.Frame();
  auto next = std::make_unique<Scene>(*r.engine, "Next");
  Object& other = next->Create("Sound2");
  SoundManager& second = other.Add<SoundManager>(SoundBackend{&r.channels, &r.packages});
  r.engine->AdoptScene(std::move(next));
  EXPECT_TRUE(other.destroyed());
  (void)second;
  r.Frame();
  EXPECT_EQ(SoundManager::Recorded(), r.sm);
  EXPECT_EQ(&SoundManager::Instance(*r.engine), r.sm);
  r.sm->playSE("a");
  r.Frame();
  EXPECT_EQ(r.Starts(), (Starts{"SE00:a"}));
}

TEST(SoundManagerQueue, ThreeRequestsForOneNameStartItOnce) {
  Rig r;
  r.Frame();
  // The second and third request merge with the "a" still waiting. Three frames follow because one
  // request is handled per frame, so a kept duplicate would show as a further start.
  for (int i = 0; i < 3; ++i) r.sm->playSE("a");
  EXPECT_EQ(r.sm->seRequestQueue().size(), 1u);
  r.Frame(3);
  EXPECT_EQ(r.Starts(), (Starts{"SE00:a"}));
}

TEST(SoundManagerQueue, ThreeNamesStartOnePerFrameInRequestOrder) {
  Rig r;
  r.Frame();
  r.sm->playSE("a");
  r.sm->playSE("b");
  r.sm->playSE("c");
  r.Frame();
  EXPECT_EQ(r.Starts(), (Starts{"SE00:a"}));
  r.Frame();
  EXPECT_EQ(r.Starts(), (Starts{"SE01:b"}));
  r.Frame();
  EXPECT_EQ(r.Starts(), (Starts{"SE02:c"}));
}

TEST(SoundManagerQueue, WithFifteenPlayingTheSixteenthIsDropped) {
  Rig r;
  r.Frame();
  for (int i = 0; i < 16; ++i) r.sm->playSE("s" + std::to_string(i));
  // One request is handled in each of the 16 frames. They last 1.6 s against clips of 100 s, so no
  // channel comes free: s0 to s14 fill SE00 to SE14, and s15 leaves the queue without a start.
  r.Frame(16);
  EXPECT_EQ(r.PlayingEffects(), 15);
  EXPECT_TRUE(r.sm->seRequestQueue().empty());
  const Starts starts = r.Starts();
  EXPECT_EQ(starts.size(), 15u);
  EXPECT_EQ(std::count(starts.begin(), starts.end(), "SE14:s14"), 1);
  r.Frame(3);
  EXPECT_TRUE(r.Starts().empty());  // not retried
}

TEST(SoundManagerQueue, AFinishedChannelIsFreeAgain) {
  Rig r;
  r.Frame();
  r.sm->playSE("short");
  // The first frame starts the clip and the next three advance it by 0.3 s, which frees SE00 for
  // the following request.
  r.Frame(4);  // 0.25 s has run out
  r.sm->playSE("a");
  r.Frame();
  EXPECT_EQ(r.Starts(), (Starts{"SE00:short", "SE00:a"}));
}

TEST(SoundManagerQueue, StopSERemovesTheNameFromQueueAndChannels) {
  Rig r;
  r.Frame();
  r.sm->playSE("a");
  r.Frame();
  r.sm->playSE("a");
  r.sm->playSE("b");
  r.sm->playSE("a");
  r.sm->playSE("c");
  // The "a" already running on SE00 does not block a new request, since merging looks at the queue
  // alone. The later "a" merges with the waiting one, which keeps its place at the front.
  EXPECT_EQ(r.sm->seRequestQueue(), (std::deque<std::string>{"a", "b", "c"}));
  r.sm->stopSE("a");
  EXPECT_EQ(r.sm->seRequestQueue(), (std::deque<std::string>{"b", "c"}));
  EXPECT_EQ(r.Se(0).clip(), nullptr);
  EXPECT_FALSE(r.Se(0).IsPlaying());
}

TEST(SoundManagerQueue, StopSEAllEmptiesQueueAndChannels) {
  Rig r;
  r.Frame();
  r.sm->playSE("a");
  r.Frame();
  r.sm->playSE("b");
  r.sm->stopSEAll();
  EXPECT_TRUE(r.sm->seRequestQueue().empty());
  EXPECT_EQ(r.PlayingEffects(), 0);
  EXPECT_EQ(r.Se(0).clip(), nullptr);
}

TEST(SoundManagerQueue, UnknownNamesAreDroppedAndWarnedOnce) {
  // Static, so the lambda can fill it without a capture; it is cleared because it outlives a
  // single run of the test.
  static std::vector<std::string> warnings;
  warnings.clear();
  Debug::SetSink([](std::string_view level, std::string_view text) {
    if (level.find("arn") != std::string_view::npos) warnings.emplace_back(text);
  });
  Rig r;
  r.Frame();
  r.sm->playSE("nope");
  r.Frame();
  r.sm->playSE("nope");
  r.Frame();
  Debug::SetSink(nullptr);
  EXPECT_TRUE(r.Starts().empty());
  EXPECT_EQ(
      std::count_if(warnings.begin(), warnings.end(),
                    [](const std::string& w) { return w.find("\"nope\"") != std::string::npos; }),
      1);
}

// Whether a clip is loaded matters when its request is handled, not when it is made. Once dropped,
// "a" does not come back when the package arrives.
TEST(SoundManagerQueue, ARequestThatReachesTheHeadBeforeItsPackageIsDropped) {
  Rig r;
  r.packages.SetDelay("se", 3);
  r.sm->playSE("a");
  r.Frame();  // awake, the package still loading: "a" reaches the head and is dropped
  EXPECT_FALSE(r.sm->isLoaded("se"));
  r.Frame(4);
  EXPECT_TRUE(r.sm->isLoaded("se"));
  EXPECT_TRUE(r.Starts().empty());
}

TEST(SoundManagerMusic, PlayBGMBeforeTheFirstFrameWaitsAndThenPlays) {
  Rig r;
  EXPECT_TRUE(r.sm->playBGM("m1"));
  EXPECT_EQ(r.Bgm().clip(), nullptr);
  r.Frame();
  EXPECT_EQ(r.Bgm().clip()->name, "m1");
  EXPECT_TRUE(r.Bgm().IsPlaying());
  EXPECT_EQ(r.sm->lastBgm(), "m1");
}

// The result tells whether the request was taken: false for the name already playing, whose
// position stays put, and for an empty name. Another name replaces the clip at once, without a
// frame.
TEST(SoundManagerMusic, TheMusicAlreadyPlayingIsNotRestarted) {
  Rig r;
  r.Frame();
  EXPECT_TRUE(r.sm->playBGM("m1"));
  r.Frame(5);
  const double at = r.Bgm().position();
  EXPECT_FALSE(r.sm->playBGM("m1"));
  EXPECT_DOUBLE_EQ(r.Bgm().position(), at);
  EXPECT_FALSE(r.sm->playBGM(""));
  EXPECT_TRUE(r.sm->playBGM("m2"));
  EXPECT_EQ(r.Bgm().clip()->name, "m2");
  EXPECT_EQ(r.Starts(), (Starts{"BGM:m1", "BGM:m2"}));
}

TEST(SoundManagerMusic, StopFadeBGMLowersTheVolumeLinearlyThenStops) {
  Rig r;
  r.Frame();
  r.sm->playBGM("m1");
  r.Frame();
  EXPECT_FLOAT_EQ(r.Bgm().volume(), 1.0f);
  r.sm->stopFadeBGM(2);
  for (int i = 1; i < 20; ++i) {
    r.Frame();
    // Each frame takes off 0.1 / 2 = 0.05, giving 0.95 after the first and 0.05 after the
    // nineteenth. The twentieth would reach 0, and there the clip is removed.
    EXPECT_NEAR(r.Bgm().volume(), 1.0 - i * kFrame / 2, 1e-4) << i;
  }
  EXPECT_NE(r.Bgm().clip(), nullptr);
  r.Frame();  // 2 s reached
  EXPECT_EQ(r.Bgm().clip(), nullptr);
  EXPECT_FALSE(r.sm->IsFadeStopping());
}

// The fade aims at master volume times the clip's factor, 0.8 * 0.5 = 0.4, over 3 s or 30 frames,
// so 15 frames give 0.2. The extra frame at the end shows that the level holds once the fade is
// over.
TEST(SoundManagerMusic, PlayFadeBGMRaisesTheVolumeLinearlyToVolumeTimesNormalisation) {
  Rig r;
  r.Frame();
  r.sm->volumeBGM.vol = 0.8f;
  r.sm->setDefaultVolumeBGM("m1", 0.5f);
  r.sm->playFadeBGM("m1", 3);
  EXPECT_TRUE(r.sm->IsFadePlaying());
  for (int i = 1; i <= 30; ++i) {
    r.Frame();
    EXPECT_NEAR(r.Bgm().volume(), 0.4 * std::min(1.0, i * kFrame / 3), 1e-4) << i;
  }
  EXPECT_FALSE(r.sm->IsFadePlaying());
  r.Frame();
  EXPECT_NEAR(r.Bgm().volume(), 0.4, 1e-5);
}

// Five frames into the 2 s fade the volume is down to 0.75. Starting m2 must cancel the fade in
// the call itself, or the new music would go on sinking.
TEST(SoundManagerMusic, ANewPlayBGMEndsAFadeOut) {
  Rig r;
  r.Frame();
  r.sm->playBGM("m1");
  r.Frame();
  r.sm->stopFadeBGM(2);
  r.Frame(5);
  EXPECT_TRUE(r.sm->playBGM("m2"));
  EXPECT_FALSE(r.sm->IsFadeStopping());
  r.Frame();
  EXPECT_FLOAT_EQ(r.Bgm().volume(), 1.0f);
  EXPECT_EQ(r.Bgm().clip()->name, "m2");
}

// Values outside 0 to 1 leave the factor as it was, so 1.5 and -0.1 both expect full volume. The
// end 0 counts as inside and silences the music.
struct ClipCase {
  float clip;
  float volume;
};
class SetBGMClip : public ::testing::TestWithParam<ClipCase> {};
TEST_P(SetBGMClip, ScalesTheMusicOnlyWithinZeroToOne) {
  Rig r;
  r.Frame();
  r.sm->playBGM("m1");
  r.sm->SetBGMClip(GetParam().clip);
  r.Frame();
  EXPECT_FLOAT_EQ(r.Bgm().volume(), GetParam().volume);
  r.sm->playBGM("m2");  // resets the factor
  r.Frame();
  EXPECT_FLOAT_EQ(r.Bgm().volume(), 1.0f);
}
INSTANTIATE_TEST_SUITE_P(SoundManagerMusic, SetBGMClip,
                         ::testing::Values(ClipCase{1.5f, 1.0f}, ClipCase{0.5f, 0.5f},
                                           ClipCase{0.0f, 0.0f}, ClipCase{-0.1f, 1.0f}));

TEST(SoundManagerMusic, RePlayBGMStartsTheLastMusicAgain) {
  Rig r;
  r.Frame();
  r.sm->playBGM("m1");
  r.sm->stopBGM();
  EXPECT_EQ(r.Bgm().clip(), nullptr);
  r.sm->rePlayBGM();
  EXPECT_EQ(r.Bgm().clip()->name, "m1");
}

TEST(SoundManagerMusic, AMissingNormalisationFactorRebuildsTheTable) {
  Rig r;
  r.Frame();
  r.sm->setDefaultVolumeSE("a", 0.3f);
  r.sm->setDefaultVolumeBGM("m1", 0.5f);
  r.sm->playBGM("m1");
  r.Frame();
  EXPECT_FLOAT_EQ(r.Bgm().volume(), 0.5f);
  // A package clip whose name was never in the table: load one more package with it.
  r.packages.Add("extra", "m3", 10);
  r.sm->loadBGM("extra");
  ASSERT_TRUE(r.sm->normalizeDic().contains("m3"));
}

// A negative factor gives 0. The case of 2 and 0.5 expects 1, so the factor is not cut to 1 before
// the multiplication; that would give 0.5.
struct NormCase {
  float factor;
  float master;
  float expected;
};
class Normalisation : public ::testing::TestWithParam<NormCase> {};
TEST_P(Normalisation, EffectVolumeIsFactorTimesMaster) {
  Rig r;
  r.Frame();
  r.sm->setDefaultVolumeSE("a", GetParam().factor);
  r.sm->volumeSE.vol = GetParam().master;
  r.sm->playSE("a");
  r.Frame(2);
  EXPECT_FLOAT_EQ(r.Se(0).volume(), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(SoundManagerVolume, Normalisation,
                         ::testing::Values(NormCase{1, 1, 1}, NormCase{0.5f, 0.5f, 0.25f},
                                           NormCase{-1, 1, 0}, NormCase{2, 0.5f, 1}));

TEST(SoundManagerVolume, DefaultVolumesBeforeTheFirstFrameAreIgnored) {
  Rig r;
  r.sm->setDefaultVolumeSE("a", 0.5f);
  r.Frame();
  EXPECT_FLOAT_EQ(r.sm->normalizeDic().at("a"), 1.0f);
}

// The flag reaches the channels during a frame, so SE00 still reports unmuted right after it is
// set. It covers idle effect channels too, while music follows its own flag.
TEST(SoundManagerVolume, MutingEffectsSilencesChannelsFromTheNextFrameAndTheyKeepRunning) {
  Rig r;
  r.Frame();
  r.sm->playSE("s0");
  r.Frame();
  r.sm->volumeSE.mute = true;
  EXPECT_FALSE(r.Se(0).mute());
  r.Frame();
  for (int i = 0; i < SoundManager::SE_CHANNEL_NUM; ++i) EXPECT_TRUE(r.Se(i).mute()) << i;
  EXPECT_TRUE(r.Se(0).IsPlaying());
  EXPECT_FALSE(r.Bgm().mute());
  r.sm->volumeBGM.mute = true;
  r.Frame();
  EXPECT_TRUE(r.Bgm().mute());
}

TEST(SoundManagerLoops, ALoopCountPlaysTheEffectThatManyTimes) {
  Rig r;
  r.Frame();
  r.sm->playSE("short", 3);
  // 20 frames are 2 s, well beyond three plays of 0.25 s, so a fourth start would show up in the
  // record.
  r.Frame(20);
  EXPECT_EQ(r.Starts(), (Starts{"SE00:short", "SE00:short", "SE00:short"}));
  EXPECT_EQ(r.Se(0).clip(), nullptr);  // cleared after the last play
}

TEST(SoundManagerLoops, ANameWithARemainingCountTakesItsDefaultForLoopCountZero) {
  Rig r;
  r.Frame();
  r.sm->playSE("short", 2);
  r.Frame(20);
  r.Starts();
  r.sm->setDefaultLoopCountSE("short", 2);
  r.sm->playSE("short");
  r.Frame(20);
  EXPECT_EQ(r.Starts(), (Starts{"SE00:short", "SE00:short"}));
}

// A request with a count of 2 is kept until the delayed package has loaded, unlike the plain
// request above, which is dropped at the head of the queue.
TEST(SoundManagerLoops, ALoopedRequestBeforeTheFirstFrameWaitsForItsClip) {
  Rig r;
  r.packages.SetDelay("se", 3);
  r.sm->playSE("short", 2);
  r.Frame(20);
  EXPECT_EQ(r.Starts(), (Starts{"SE00:short", "SE00:short"}));
}

// MuteOn does not nest: the second call leaves the list at 2 entries, music and SE00, and one
// MuteOff undoes both. The channels stay paused until the next frame.
TEST(SoundManagerPause, MuteOnTwiceThenMuteOffOnceResumesEverythingOnTheNextFrame) {
  Rig r;
  r.Frame();
  r.sm->playBGM("m1");
  r.sm->playSE("s0");
  r.Frame();
  r.sm->MuteOn();
  r.sm->MuteOn();
  EXPECT_EQ(r.Bgm().state(), AudioChannel::State::Paused);
  EXPECT_EQ(r.Se(0).state(), AudioChannel::State::Paused);
  EXPECT_EQ(r.sm->pauseListSize(), 2u);
  r.Frame(3);
  EXPECT_EQ(r.Bgm().state(), AudioChannel::State::Paused);
  r.sm->MuteOff();
  EXPECT_EQ(r.Bgm().state(), AudioChannel::State::Paused);  // not yet
  r.Frame();
  EXPECT_TRUE(r.Bgm().IsPlaying());
  EXPECT_TRUE(r.Se(0).IsPlaying());
  EXPECT_EQ(r.sm->pauseListSize(), 0u);
}

TEST(SoundManagerPause, MuteOffWithoutMuteOnDoesNothing) {
  Rig r;
  r.Frame();
  r.sm->playBGM("m1");
  r.sm->MuteOff();
  EXPECT_FALSE(r.sm->isPause());
  r.Frame();
  EXPECT_TRUE(r.Bgm().IsPlaying());
}

TEST(SoundManagerPause, WhilePausedNoRequestStartsAndLoopsAreFrozen) {
  Rig r;
  r.Frame();
  r.sm->playSE("short", 2);
  r.Frame();
  r.sm->MuteOn();
  r.sm->playSE("a");
  r.Frame(10);
  EXPECT_EQ(r.Starts(), (Starts{"SE00:short"}));
  EXPECT_EQ(r.sm->seRequestQueue().size(), 1u);
  r.sm->MuteOff();
  r.Frame(10);
  // SE00 still holds its unfinished clip after the pause, so "a" goes to SE01. It also starts
  // first, because the second play of "short" waits for the first to run out.
  EXPECT_EQ(r.Starts(), (Starts{"SE01:a", "SE00:short"}));
}

TEST(SoundManagerPause, MusicStartedWhilePausedStartsPausedAndResumesWithTheRest) {
  Rig r;
  r.Frame();
  r.sm->MuteOn();
  r.sm->playBGM("m1");
  EXPECT_EQ(r.Bgm().state(), AudioChannel::State::Paused);
  r.sm->MuteOff();
  r.Frame();
  EXPECT_TRUE(r.Bgm().IsPlaying());
}

TEST(SoundShortcuts, EachPlaysItsEffectThroughTheManager) {
  Rig r;
  r.packages.Add("se", "serif_tap", 1.0);
  r.packages.Add("se", "stage10_err", 1.0);
  r.Frame();
  PlaySE_UI_btn(*r.engine);
  PlaySE_UI_faild(*r.engine);
  r.Frame(2);
  EXPECT_EQ(r.Starts(), (Starts{"SE00:serif_tap", "SE01:stage10_err"}));
}

// A Files service over the shipped content, for the manager's headless fallback.
struct ContentFiles : Files {
  std::filesystem::path PrivateFolder() const override { return "/tmp"; }
  std::filesystem::path CacheFolder() const override { return "/tmp"; }
  std::filesystem::path DataFolder() const override { return QM_CONTENT_DIR; }
};

TEST(SoundManagerHeadless, WithoutABackendItPlaysTheShippedBanksSilently) {
  HeadlessAudio audio;
  ContentFiles files;
  // Declared last, so it is destroyed first, while the audio and files it points to still exist.
  Engine engine(Platform{.audio = &audio, .files = &files});
  // No scene adds a manager here, so Instance has to provide one; the first Step then wakes it and
  // loads both banks.
  SoundManager& sm = SoundManager::Instance(engine);
  engine.Step(kFrame);
  EXPECT_TRUE(sm.isLoaded("se"));
  EXPECT_TRUE(sm.isLoaded("bgm"));
  sm.playSE("item_get");
  EXPECT_TRUE(sm.playBGM("stage"));
  engine.Step(kFrame);
  EXPECT_NE(sm.Describe().find("item_get"), std::string::npos) << sm.Describe();
  EXPECT_NE(sm.Describe().find("bgm=stage"), std::string::npos) << sm.Describe();
  EXPECT_TRUE(audio.played().empty());  // the walkthroughs' record is untouched
}

TEST(VolumePreset, InitMakesSureTheManagerExists) {
  HeadlessAudio audio;
  Engine engine(Platform{.audio = &audio});
  auto scene = std::make_unique<Scene>(engine, "Preset");
  scene->Create("Preset").Add<VolumePreset>();
  engine.AdoptScene(std::move(scene));
  // No frame has been stepped: adopting the scene with the preset is enough to bring the manager
  // into being.
  EXPECT_NE(SoundManager::Recorded(), nullptr);
}

}  // namespace
}  // namespace qm
