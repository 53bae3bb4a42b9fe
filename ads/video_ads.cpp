/*
 * Drives the mediation SDK's rewarded and interstitial videos. The SDK's events reach handlers
 * that only post, and the matching On... method then runs on the main loop, where it updates the
 * state and, as the event requires, asks for the next load and raises the result. A rewarded
 * success takes two events, the grant and the close, in either order; rewardState collects them
 * from RewardShow on. Failed loads go through RetryReward or RetryInter, each with its own
 * counter. The set-ups fill in the unit ids, so they must come before a show or a readiness test.
 */
#include "ads/video_ads.h"

#include <fmt/format.h>

#include "engine/debug.h"
#include "engine/engine.h"
#include "net/main_controller.h"
#include "platform/ad_mediation.h"
#include "sound/sound_manager.h"

namespace qm {

namespace {
// The counters start at 0 and are compared with >, so counts 0 to 4 each load at once and count 5
// starts the pause.
constexpr int kImmediateRetries = 4;  // a count above this pauses the retries
constexpr double kRetryPause = 10;    // seconds

// Subscribes `handler` to `event` and records how to take it off again.
template <class E, class H>
void Hook(E& event, H handler, std::vector<std::function<void()>>& unsubscribe) {
  const auto token = event.Subscribe(std::move(handler));
  // The entry refers to the event itself, not to a copy, so the event must still exist when the
  // entry is run.
  unsubscribe.push_back([&event, token] { event.Unsubscribe(token); });
}
}  // namespace

std::string_view VideoAds::Name(REWARD_RESULT r) {
  switch (r) {
    case REWARD_RESULT::SUCESS:
      return "SUCESS";
    case REWARD_RESULT::STOP:
      return "STOP";
    case REWARD_RESULT::FAILED:
      return "FAILED";
  }
  // Reached only by a value outside the enumerators.
  return "?";
}

std::string_view VideoAds::Name(INTERSTITIAL_RESULT r) {
  return r == INTERSTITIAL_RESULT::CLOSE ? "CLOSE" : "FAILED";
}

// The shared pointer marks the instance's lifetime: it goes with the instance, and the weak copies
// held by posted actions then expire.
VideoAds::VideoAds() : life_(std::make_shared<VideoAds*>(this)) {}

VideoAds::~VideoAds() {
  // The subscribed handlers capture a raw this, so they have to come off before the instance goes.
  UnsubscribeAll();
}

void VideoAds::Awake() {
  // An instance that fails this check neither subscribes nor loads anything.
  if (!CheckInstance()) return;
  Debug::Log("動画初期化");
  VideoRewardInit();
  InterstitialInit();
}

std::string VideoAds::Describe() const {
  return fmt::format(
      "reward={} stat={} inter={} retry={} interretry={} subscribers={}/{}", Name(isRewardComplete),
      isRewardStat == REWARD_PLAY_STAT::PLAYING ? "PLAYING" : "STOP", Name(isInterstitialComplete),
      retrycnt, interretrycnt, onRewardHandler.Count(), onInterstitialHandler.Count());
}

AdMediation* VideoAds::sdk() const {
  return engine().platform().ad_mediation;
}

void VideoAds::Post(std::function<void(VideoAds&)> action) {
  // The queued action carries a weak pointer instead of this, so one still waiting when the
  // instance is destroyed is dropped rather than run on a dead object.
  std::weak_ptr<VideoAds*> life = life_;
  engine().dispatcher().Post([life, action = std::move(action)] {
    if (const auto alive = life.lock()) action(**alive);
  });
}

void VideoAds::UnsubscribeAll() {
  for (auto& off : unsubscribe_) off();
  unsubscribe_.clear();
  // With these null again, a later set-up would subscribe afresh instead of taking the handlers as
  // still in place.
  rewarded_sdk_ = interstitial_sdk_ = nullptr;
}

// --- set-ups ---

void VideoAds::VideoRewardInit() {
  adUnitId = MainController::Instance(engine()).REWARD_UNIT_ANDROID;
  AdMediation* ads = sdk();
  if (!ads) return;
  // Subscribed once for the instance's life, however often the set-up runs.
  if (rewarded_sdk_ != ads) SubscribeRewarded(*ads);
  ads->LoadRewarded(adUnitId);
}

void VideoAds::InterstitialInit() {
  Inter_adUnitId = MainController::Instance(engine()).INTERSTITIAL_UNIT_ANDROID;
  AdMediation* ads = sdk();
  if (!ads) return;
  // The same once-only test as for the rewarded events, with its own pointer, so the two set-ups
  // can run independently and repeatedly without doubling a result.
  if (interstitial_sdk_ != ads) SubscribeInterstitial(*ads);
  ads->LoadInterstitial(Inter_adUnitId);
}

void VideoAds::SubscribeRewarded(AdMediation& ads) {
  rewarded_sdk_ = &ads;
  RewardedAdEvents& ev = ads.rewarded;
  // The SDK may raise these on any thread: each one only posts its handling to the main loop.
  Hook(
      ev.loaded,
      [this](const std::string&) { Post([](VideoAds& v) { v.OnRewardedAdLoadedEvent(); }); },
      unsubscribe_);
  Hook(
      ev.load_failed,
      [this](const std::string&, int code) {
        Post([code](VideoAds& v) { v.OnRewardedAdFailedEvent(code); });
      },
      unsubscribe_);
  Hook(
      ev.display_failed,
      [this](const std::string&, int code) {
        Post([code](VideoAds& v) { v.OnRewardedAdFailedToDisplayEvent(code); });
      },
      unsubscribe_);
  Hook(
      ev.displayed,
      [this](const std::string&) { Post([](VideoAds& v) { v.OnRewardedAdDisplayedEvent(); }); },
      unsubscribe_);
  Hook(
      ev.clicked,
      [this](const std::string&) { Post([](VideoAds& v) { v.OnRewardedAdClickedEvent(); }); },
      unsubscribe_);
  Hook(
      ev.hidden,
      [this](const std::string&) { Post([](VideoAds& v) { v.OnRewardedAdDismissedEvent(); }); },
      unsubscribe_);
  Hook(
      ev.reward_received,
      [this](const std::string&, const std::string&, int) {
        Post([](VideoAds& v) { v.OnRewardedAdReceivedRewardEvent(); });
      },
      unsubscribe_);
}

// Only four events are hooked here; the interstitial's display and click are not followed.
void VideoAds::SubscribeInterstitial(AdMediation& ads) {
  interstitial_sdk_ = &ads;
  InterstitialAdEvents& ev = ads.interstitial;
  Hook(
      ev.loaded,
      [this](const std::string&) { Post([](VideoAds& v) { v.OnInterstitialLoadedEvent(); }); },
      unsubscribe_);
  Hook(
      ev.load_failed,
      [this](const std::string&, int code) {
        Post([code](VideoAds& v) { v.OnInterstitialFailedEvent(code); });
      },
      unsubscribe_);
  Hook(
      ev.display_failed,
      [this](const std::string&, int code) {
        Post([code](VideoAds& v) { v.OnInterstitialFailedToDisplayEvent(code); });
      },
      unsubscribe_);
  Hook(
      ev.hidden,
      [this](const std::string&) { Post([](VideoAds& v) { v.OnInterstitialDismissedEvent(); }); },
      unsubscribe_);
}

void VideoAds::VideoAdsInit() {
  VideoRewardInit();
  InterstitialInit();
}

// --- offered to the game ---

bool VideoAds::isAvailable_Reward() {
  AdMediation* ads = sdk();
  const bool ready = ads && ads->IsRewardedReady(adUnitId);
  if (ready) Debug::Log("VideoAds リワード広告の準備ができています。");
  return ready;
}

bool VideoAds::isAvailable_Interstitial() {
  AdMediation* ads = sdk();
  const bool ready = ads && ads->IsInterstitialReady(Inter_adUnitId);
  if (ready) Debug::Log("VideoAds インタースティシャル広告の準備ができています。");
  return ready;
}

void VideoAds::RewardShow() {
  // Flags can be left over from the last show: a video closed without a grant leaves close set,
  // and a grant in the next show would then count as a success before that video had closed.
  rewardState = {};
  if (AdMediation* ads = sdk()) ads->ShowRewarded(adUnitId);
  isRewardStat = REWARD_PLAY_STAT::PLAYING;
}

void VideoAds::InterstitialShow() {
  Debug::Log("インタースティシャル動画再生します");
  if (AdMediation* ads = sdk()) ads->ShowInterstitial(Inter_adUnitId);
}

void VideoAds::HandleOnAdOpened() {
  Debug::Log("インタースティシャル表示しました。");
  interretrycnt = 0;
}

void VideoAds::dispatchRewardEvent() {
  // Passes on the last result stored, which is the initial FAILED until a show has had an outcome.
  Debug::Log("dispatchRewardEvent 呼ばれた");
  onRewardHandler.Raise(*this, isRewardComplete);
}

void VideoAds::dispatchInterstitialEvent() {
  onInterstitialHandler.Raise(*this, isInterstitialComplete);
}

// --- rewarded events (on the main loop) ---

void VideoAds::OnRewardedAdLoadedEvent() {
  Debug::Log("VideoAds OnRewardedAdLoadedEvent 報われた広告を表示する準備ができました。");
  // A successful load ends the run of failures, so the next failure gets its full five immediate
  // retries again.
  retrycnt = 0;
}

void VideoAds::OnRewardedAdFailedEvent(int error_code) {
  Debug::Log("VideoAds OnRewardedAdFailedEvent");
  Debug::Log(fmt::format("VideoAds 広告の読み込みに失敗 === {}", error_code));
  RetryReward();
}

void VideoAds::OnRewardedAdFailedToDisplayEvent(int error_code) {
  Debug::Log("VideoAds OnRewardedAdFailedToDisplayEvent");
  Debug::Log(fmt::format("VideoAds 広告が表示されませんでした === {}", error_code));
  // One new load, one FAILED, and nothing subscribed a second time.
  if (AdMediation* ads = sdk()) ads->LoadRewarded(adUnitId);
  isRewardComplete = REWARD_RESULT::FAILED;
  // Keeps a late grant or close of this show from being reported as a success; the flag stays set
  // until the next RewardShow.
  rewardState.failed = true;
  // Nothing plays: the ad never came up.
  isRewardStat = REWARD_PLAY_STAT::STOP;
  dispatchRewardEvent();
}

void VideoAds::OnRewardedAdDisplayedEvent() {
  Debug::Log("VideoAds OnRewardedAdDisplayedEvent");
}

void VideoAds::OnRewardedAdClickedEvent() {
  Debug::Log("VideoAds OnRewardedAdClickedEvent");
}

void VideoAds::OnRewardedAdDismissedEvent() {
  Debug::Log("VideoAds OnRewardedAdDismissedEvent");
  Debug::Log("VideoAds リワードビューが閉じた");
  // Requests the next video straight away, whether or not this one was rewarded.
  if (AdMediation* ads = sdk()) ads->LoadRewarded(adUnitId);
  isRewardStat = REWARD_PLAY_STAT::STOP;
  rewardState.close = true;
  // If the grant came first, the show is complete here. If not, close stays set and the grant
  // handler reports the success later; a close with no grant raises nothing.
  if (!rewardState.failed && rewardState.reward) {
    isRewardComplete = REWARD_RESULT::SUCESS;
    // Cleared before the handlers run, so that a repeated close or grant event cannot find both
    // flags set and report the same show twice.
    rewardState = {};
    dispatchRewardEvent();
  }
}

void VideoAds::OnRewardedAdReceivedRewardEvent() {
  Debug::Log("VideoAds OnRewardedAdReceivedRewardEvent");
  Debug::Log("VideoAds 広告視聴完了しました。");
  rewardState.reward = true;
  // The other half of the pair: it reports here only when the close came first, otherwise the
  // close handler does.
  if (!rewardState.failed && rewardState.close) {
    isRewardComplete = REWARD_RESULT::SUCESS;
    rewardState = {};
    dispatchRewardEvent();
  }
}

// --- rewarded retries ---

void VideoAds::RetryReward() {
  Debug::Log(
      fmt::format("リワード広告の読み込みに失敗しているのでリトライ === 回数{}回目", retrycnt));
  if (retrycnt > kImmediateRetries) {
    Debug::Log("リワード広告の読み込み　リトライが5回を超えたので読み込み停止します。");
    // The pause runs as a sequence on the owner, so this call returns at once and the main loop is
    // not held up.
    owner().StartSequence(RewardRetry10(), "VideoAds.RewardRetry10");
    return;
  }
  if (AdMediation* ads = sdk()) ads->LoadRewarded(adUnitId);
  // Counted after the request, so the log above shows 0 for the first retry. Another failure comes
  // back through OnRewardedAdFailedEvent and takes the next step.
  ++retrycnt;
}

Seq VideoAds::RewardRetry10() {
  co_await Wait{kRetryPause};
  Debug::Log("リワード 読み込み停止から10秒経過したので再度リクエストします。");
  // Without the reset RetryReward would find the count still at 5 and pause again instead of
  // loading.
  retrycnt = 0;
  RetryReward();
}

// --- interstitial events (on the main loop) ---

void VideoAds::OnInterstitialLoadedEvent() {
  // Unlike its rewarded counterpart this leaves the retry count alone, so failures add up across
  // successful loads: three failures, a load and two more failures use up the five immediate
  // retries.
  Debug::Log("VideoAds OnInterstitialLoadedEvent");
}

void VideoAds::OnInterstitialFailedEvent(int /*error_code*/) {
  Debug::Log("VideoAds OnInterstitialFailedEvent");
  Debug::Log("広告の読み込みに失敗すると呼び出されます");
  isInterstitialComplete = INTERSTITIAL_RESULT::FAILED;
  RetryInter();
  // Raised for each failed load, even when a retry has just been requested, so subscribers can
  // receive FAILED with no show under way.
  dispatchInterstitialEvent();
}

void VideoAds::OnInterstitialFailedToDisplayEvent(int error_code) {
  if (AdMediation* ads = sdk()) ads->LoadInterstitial(Inter_adUnitId);
  Debug::Log("VideoAds インタースティシャル広告表示失敗");
  Debug::Log(fmt::format("{}", error_code));
  isInterstitialComplete = INTERSTITIAL_RESULT::FAILED;
  // Un-mutes a sound manager that is there; none is made for it.
  if (SoundManager* sound = SoundManager::Recorded()) sound->MuteOff();
  // Comes last, so handlers find the new load requested, the result stored and the sound back on.
  dispatchInterstitialEvent();
}

void VideoAds::OnInterstitialDismissedEvent() {
  Debug::Log("VideoAds OnInterstitialDismissedEvent");
  Debug::Log("VideoAds インタースティシャル広告閉じる");
  isInterstitialComplete = INTERSTITIAL_RESULT::CLOSE;
  // The replacement is requested before the handlers hear of the close.
  if (AdMediation* ads = sdk()) ads->LoadInterstitial(Inter_adUnitId);
  dispatchInterstitialEvent();
}

// --- interstitial retries ---

void VideoAds::RetryInter() {
  Debug::Log(
      fmt::format("インタースティシャル広告の読み込みに失敗しているのでリトライ === 回数{}回目",
                  interretrycnt));
  // The same steps as RetryReward, on a separate count, so a pause of one kind of video does not
  // delay the other.
  if (interretrycnt > kImmediateRetries) {
    Debug::Log("インタースティシャル広告の読み込み　リトライが5回を超えたので読み込み停止します。");
    owner().StartSequence(InterRetry10(), "VideoAds.InterRetry10");
    return;
  }
  if (AdMediation* ads = sdk()) ads->LoadInterstitial(Inter_adUnitId);
  ++interretrycnt;
}

Seq VideoAds::InterRetry10() {
  co_await Wait{kRetryPause};
  Debug::Log("インタースティシャル読み込み停止から10秒経過したので再度リクエストします。");
  // Opens a new round of five immediate loads, the first of them made by the call below.
  interretrycnt = 0;
  RetryInter();
}

}  // namespace qm
