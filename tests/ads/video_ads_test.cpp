// The rewarded and interstitial wrappers against the simulated ad network: the outcome of each
// show, the subscriptions kept once, and the load retries with their pause.
#include "ads/video_ads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ads_fixture.h"
#include "sound/sound_manager.h"
#include "support/log_capture.h"

namespace qm::test {
namespace {

using R = VideoAds::REWARD_RESULT;
using I = VideoAds::INTERSTITIAL_RESULT;

// The wrapper made on first use (its set-ups load one ad of each kind), with every result seen.
struct Videos {
  AdWorld w;
  VideoAds& ads;
  std::vector<R> rewards;
  std::vector<I> interstitials;

  // The handlers are subscribed after the wrapper has asked for its first ads but before any frame
  // runs. As the network answers on an update, even the results of those first loads are recorded;
  // the two frames then let them arrive.
  explicit Videos(SimAdsConfig config = QuickAds())
      : w(std::move(config)), ads(VideoAds::Instance(w.engine)) {
    ads.onRewardHandler.Subscribe([this](VideoAds&, R r) { rewards.push_back(r); });
    ads.onInterstitialHandler.Subscribe([this](VideoAds&, I r) { interstitials.push_back(r); });
    w.Frames(2);
  }
  int RewardedLoads() const { return w.sim.load_requests(SimAdKind::Rewarded); }
  int InterstitialLoads() const { return w.sim.load_requests(SimAdKind::Interstitial); }
  // The sum covers the seven rewarded events, so 7 means one subscription to each; a repeated
  // set-up would raise it.
  size_t RewardedSubscriptions() const {
    const RewardedAdEvents& e = w.sim.rewarded;
    return e.loaded.Count() + e.load_failed.Count() + e.display_failed.Count() +
           e.displayed.Count() + e.clicked.Count() + e.hidden.Count() + e.reward_received.Count();
  }
};

TEST(VideoAdsTest, StartsWithOneAdOfEachKindLoadedForTheConfiguredUnits) {
  Videos v;
  EXPECT_EQ(v.ads.adUnitId, "0123456789abcdef");
  EXPECT_EQ(v.ads.Inter_adUnitId, "fedcba9876543210");
  EXPECT_EQ(v.RewardedLoads(), 1);
  EXPECT_EQ(v.InterstitialLoads(), 1);
  EXPECT_TRUE(v.ads.isAvailable_Reward());
  EXPECT_TRUE(v.ads.isAvailable_Interstitial());
  EXPECT_EQ(v.RewardedSubscriptions(), 7u);
  EXPECT_EQ(&VideoAds::Instance(v.w.engine), &v.ads);
}

TEST(VideoAdsTest, AWatchedVideoGivesExactlyOneSuccessWhicheverComesFirstRewardOrClose) {
  // The network may report the reward before or after the video is hidden. Success needs both, in
  // whichever order they come.
  for (bool reward_after_hidden : {false, true}) {
    SCOPED_TRACE(reward_after_hidden ? "hidden, then reward" : "reward, then hidden");
    SimAdsConfig config = QuickAds();
    config.reward_after_hidden = reward_after_hidden;
    Videos v(config);
    VideoAds::RewardShow(v.w.engine);
    // The state changes within the call itself, before any frame has run.
    EXPECT_EQ(v.ads.isRewardStat, VideoAds::REWARD_PLAY_STAT::PLAYING);
    v.w.Frames(2);
    ASSERT_TRUE(v.w.sim.Reward());
    v.w.Frames(2);
    EXPECT_TRUE(v.rewards.empty()) << "the reward alone is no success";
    ASSERT_TRUE(v.w.sim.Close());
    v.w.Frames(3);
    EXPECT_EQ(v.rewards, std::vector<R>{R::SUCESS});
    EXPECT_EQ(v.ads.isRewardStat, VideoAds::REWARD_PLAY_STAT::STOP);
    // All three flags are cleared along with the result; one left over would count towards the
    // next video.
    EXPECT_FALSE(v.ads.rewardState.reward || v.ads.rewardState.close || v.ads.rewardState.failed);
    EXPECT_EQ(v.RewardedLoads(), 2) << "the next video is loaded after the close";
    // Half a second more shows that no second success follows, and gives the next video time to
    // load.
    v.w.Frames(30);
    EXPECT_EQ(v.rewards.size(), 1u);
    EXPECT_TRUE(v.ads.isAvailable_Reward());
  }
}

TEST(VideoAdsTest, AVideoClosedBeforeItsRewardGivesNoResultAndLoadsTheNext) {
  Videos v;
  VideoAds::RewardShow(v.w.engine);
  v.w.Frames(2);
  // Reward() is never called, so only the close flag can be set, and that alone produces no
  // result.
  ASSERT_TRUE(v.w.sim.Close());
  v.w.Frames(30);
  EXPECT_TRUE(v.rewards.empty());
  EXPECT_EQ(v.ads.isRewardStat, VideoAds::REWARD_PLAY_STAT::STOP);
  EXPECT_EQ(v.RewardedLoads(), 2);
  EXPECT_TRUE(v.ads.isAvailable_Reward());
}

TEST(VideoAdsTest, DisplayFailuresGiveOneFailedEachOnTheMainLoopAndKeepOneSubscription) {
  SimAdsConfig config = QuickAds();
  config.rewarded_fill = SimFill::FailShow;
  Videos v(config);
  // Repeating the failure shows that neither results nor subscriptions pile up: each round adds
  // one result and one load.
  for (int show = 1; show <= 3; ++show) {
    SCOPED_TRACE(show);
    ASSERT_TRUE(v.ads.isAvailable_Reward());
    const int loads_before = v.RewardedLoads();
    VideoAds::RewardShow(v.w.engine);
    v.w.sim.Update(AdWorld::kDt);  // the SDK raises the failure here
    EXPECT_EQ(v.rewards.size(), static_cast<size_t>(show - 1))
        << "the result waits for the main loop";
    // The network was updated on its own above, so this step is the first chance for the main loop
    // to pass the failure on to the handlers.
    v.w.engine.Step(AdWorld::kDt);
    EXPECT_EQ(v.rewards.size(), static_cast<size_t>(show));
    EXPECT_EQ(v.rewards.back(), R::FAILED);
    // Unlike a success, a failure leaves its flag set after the result is delivered. The next
    // round must still give just one result.
    EXPECT_TRUE(v.ads.rewardState.failed);
    EXPECT_EQ(v.ads.isRewardStat, VideoAds::REWARD_PLAY_STAT::STOP);
    EXPECT_EQ(v.RewardedLoads(), loads_before + 1) << "one new load per failure";
    EXPECT_EQ(v.RewardedSubscriptions(), 7u);
    v.w.Frames(3);
  }
  EXPECT_EQ(v.rewards.size(), 3u);
}

TEST(VideoAdsTest, RunningTheSetUpsAgainSubscribesNothingTwice) {
  Videos v;
  // The set-up has already run once when the instance was made, so these are the second and third
  // runs. Were the handlers added again, one video could be reported more than once.
  v.ads.VideoAdsInit();
  v.ads.VideoAdsInit();
  EXPECT_EQ(v.RewardedSubscriptions(), 7u);
  EXPECT_EQ(v.w.sim.interstitial.hidden.Count(), 1u);
  VideoAds::RewardShow(v.w.engine);
  v.w.Frames(2);
  v.w.sim.Reward();
  v.w.sim.Close();
  v.w.Frames(3);
  EXPECT_EQ(v.rewards, std::vector<R>{R::SUCESS});
}

TEST(VideoAdsTest, RewardedLoadFailuresRetryFiveTimesAtOnceThenPauseTenSeconds) {
  // The capture must exist before the wrapper, whose first loads and retries start in the Videos
  // constructor.
  LogCapture log(true);
  SimAdsConfig config = QuickAds();
  config.rewarded_fill = SimFill::FailLoad;
  Videos v(config);
  v.w.Seconds(1);
  EXPECT_EQ(v.RewardedLoads(), 6) << "the first load and five retries";
  EXPECT_EQ(v.ads.retrycnt, 5);
  // About 9.5 seconds have passed by now, just short of the pause's end; the next second carries
  // the test beyond it.
  v.w.Seconds(8.5);
  EXPECT_EQ(v.RewardedLoads(), 6) << "nothing during the pause";
  v.w.Seconds(1);
  EXPECT_GE(v.RewardedLoads(), 7) << "loading again after ten seconds";
  const auto& lines = LogCapture::lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "log: リワード広告の読み込み　リトライが5回を超えたので読み込み停止します。"),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "log: リワード 読み込み停止から10秒経過したので再度リクエストします。"),
            lines.end());
  // Later cycles: the reload that ends the pause counts, so four more at once.
  v.w.Seconds(1);
  // Six loads before the pause, then the reload and four retries: 6 + 1 + 4 = 11. The second pause
  // holds it there.
  EXPECT_EQ(v.RewardedLoads(), 11);
  EXPECT_TRUE(v.rewards.empty()) << "load failures are no show results";
}

TEST(VideoAdsTest, ASuccessfulRewardedLoadResetsTheRetryCount) {
  SimAdsConfig config = QuickAds();
  config.rewarded_fill = SimFill::None;
  Videos v(config);
  v.w.Frames(4);
  EXPECT_GT(v.ads.retrycnt, 0);
  // Changing the fill does not start a load, so VideoRewardInit asks for one; its success is what
  // sets the count back to 0.
  v.w.sim.SetFill(SimAdKind::Rewarded, SimFill::Ready);
  v.ads.VideoRewardInit();
  v.w.Frames(10);
  EXPECT_EQ(v.ads.retrycnt, 0);
  EXPECT_TRUE(v.ads.isAvailable_Reward());
}

TEST(VideoAdsTest, AnInterstitialLoadFailureReachesACallerWaitingForItsResult) {
  SimAdsConfig config = QuickAds();
  config.interstitial_fill = SimFill::FailLoad;
  Videos v(config);
  // No show was asked for: the failed load alone raises the result. A caller must therefore expect
  // FAILED without having opened an ad.
  ASSERT_FALSE(v.interstitials.empty());
  EXPECT_EQ(v.interstitials.front(), I::FAILED);
  EXPECT_EQ(v.ads.isInterstitialComplete, I::FAILED);
  EXPECT_FALSE(v.ads.isAvailable_Interstitial());
}

// The interstitial keeps its own count, interretrycnt, but follows the same timing as the rewarded
// ad: one load and five retries, then a pause of ten seconds.
TEST(VideoAdsTest, InterstitialLoadFailuresRetryFiveTimesAtOnceThenPauseTenSeconds) {
  SimAdsConfig config = QuickAds();
  config.interstitial_fill = SimFill::FailLoad;
  Videos v(config);
  v.w.Seconds(1);
  EXPECT_EQ(v.InterstitialLoads(), 6);
  EXPECT_EQ(v.ads.interretrycnt, 5);
  v.w.Seconds(8.5);
  EXPECT_EQ(v.InterstitialLoads(), 6);
  v.w.Seconds(1);
  EXPECT_GE(v.InterstitialLoads(), 7);
}

TEST(VideoAdsTest, AGoodInterstitialLoadLeavesTheRetryCountWhereItWas) {
  Videos w2;
  w2.w.sim.SetFill(SimAdKind::Interstitial, SimFill::FailLoad);
  w2.ads.InterstitialInit();
  w2.w.Frames(1);
  // The fill turns good after one failing frame, so a retry already under way can succeed. The
  // count is read only after five more frames, when it has settled above 0.
  w2.w.sim.SetFill(SimAdKind::Interstitial, SimFill::Ready);
  w2.w.Frames(5);
  const int count = w2.ads.interretrycnt;
  EXPECT_GT(count, 0);
  w2.ads.InterstitialInit();
  w2.w.Frames(5);
  EXPECT_TRUE(w2.ads.isAvailable_Interstitial());
  // This differs from the rewarded ad, where a good load clears the count. Here earlier failures
  // still use up part of the five retries.
  EXPECT_EQ(w2.ads.interretrycnt, count);
}

TEST(VideoAdsTest, InterstitialOutcomesReachTheCallerAndLoadTheNext) {
  struct Case {
    const char* name;
    SimFill fill;
    I expected;
  };
  for (const Case& c : {Case{"closed", SimFill::Ready, I::CLOSE},
                        Case{"display failure", SimFill::FailShow, I::FAILED}}) {
    SCOPED_TRACE(c.name);
    SimAdsConfig config = QuickAds();
    config.interstitial_fill = c.fill;
    Videos v(config);
    SoundManager& sound = SoundManager::Instance(v.w.engine);
    // The sound is muted before the show, as a caller would do, so that the last check can tell
    // who gives it back.
    sound.MuteOn();
    ASSERT_TRUE(v.ads.isAvailable_Interstitial());
    VideoAds::InterstitialShow(v.w.engine);
    v.w.Frames(2);
    // An ad that fails to show never opens, so only the other case has something to close.
    if (c.fill == SimFill::Ready) {
      EXPECT_TRUE(v.interstitials.empty()) << "nothing until the player closes it";
      ASSERT_TRUE(v.w.sim.Close());
      v.w.Frames(2);
    }
    EXPECT_EQ(v.interstitials, std::vector<I>{c.expected});
    // One load from the set-up and one after the outcome, whether the ad was closed or failed.
    EXPECT_EQ(v.InterstitialLoads(), 2);
    // A failed show gives the sound back; a closed one leaves that to its caller.
    EXPECT_EQ(sound.isPause(), c.fill == SimFill::Ready);
  }
}

TEST(VideoAdsTest, WithoutAnSdkNothingIsAvailableAndShowsDoNothing) {
  HeadlessAudio audio;
  MemoryPrefs prefs;
  Engine engine{Platform{.audio = &audio, .prefs = &prefs}};
  engine.AdoptScene(std::make_unique<Scene>(engine, "Test"));
  VideoAds& ads = VideoAds::Instance(engine);
  EXPECT_FALSE(ads.isAvailable_Reward());
  EXPECT_FALSE(ads.isAvailable_Interstitial());
  // With no SDK these calls must return quietly. The step afterwards runs anything they might have
  // left for the main loop.
  ads.RewardShow();
  ads.InterstitialShow();
  engine.Step(AdWorld::kDt);
}

}  // namespace
}  // namespace qm::test
