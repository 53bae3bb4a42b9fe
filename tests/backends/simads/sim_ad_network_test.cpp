/*
 * Drives the simulated ad network by hand: a test calls load, show, close or reward, advances the
 * clock with Update, and compares the events raised with an expected list of text lines. Requests
 * are answered on a later Update and not inside the call, so nearly every step is a call followed
 * by an Update and a look at the recorder. The fill setting of each ad kind decides whether loads
 * and shows succeed. The last tests cover the YAML settings that configure the network, including
 * the exact wording of their errors.
 */
#include "backends/simads/sim_ad_network.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm {
namespace {

// Every event the network raises, one line each, in order.
struct Recorder {
  std::vector<std::string> lines;
  // The handlers capture this, so a recorder must stay at its address for as long as the network
  // can raise events. The prefixes r. and i. keep the two full-screen kinds apart in one common
  // list, which is what lets a test check the order between them.
  explicit Recorder(SimAdNetwork& n) {
    n.initialized.Subscribe([this] { lines.push_back("initialized"); });
    auto& r = n.rewarded;
    r.loaded.Subscribe([this](const std::string& u) { lines.push_back("r.loaded " + u); });
    r.load_failed.Subscribe([this](const std::string& u, int c) {
      lines.push_back("r.load_failed " + u + " " + std::to_string(c));
    });
    r.display_failed.Subscribe([this](const std::string& u, int c) {
      lines.push_back("r.display_failed " + u + " " + std::to_string(c));
    });
    r.displayed.Subscribe([this](const std::string& u) { lines.push_back("r.displayed " + u); });
    r.clicked.Subscribe([this](const std::string& u) { lines.push_back("r.clicked " + u); });
    r.hidden.Subscribe([this](const std::string& u) { lines.push_back("r.hidden " + u); });
    r.reward_received.Subscribe([this](const std::string& u, const std::string& l, int a) {
      lines.push_back("r.reward " + u + " " + l + " " + std::to_string(a));
    });
    auto& i = n.interstitial;
    i.loaded.Subscribe([this](const std::string& u) { lines.push_back("i.loaded " + u); });
    i.load_failed.Subscribe([this](const std::string& u, int c) {
      lines.push_back("i.load_failed " + u + " " + std::to_string(c));
    });
    i.display_failed.Subscribe([this](const std::string& u, int c) {
      lines.push_back("i.display_failed " + u + " " + std::to_string(c));
    });
    i.displayed.Subscribe([this](const std::string& u) { lines.push_back("i.displayed " + u); });
    i.hidden.Subscribe([this](const std::string& u) { lines.push_back("i.hidden " + u); });
  }
  // Hands over the lines and leaves the list empty, so each comparison sees only what was raised
  // since the previous Take.
  std::vector<std::string> Take() { return std::exchange(lines, {}); }
};

// With no load delay a load is answered by the very next Update, even Update(0). The label and
// amount come back in the reward line as "hint 2".
SimAdsConfig Quick() {
  SimAdsConfig c;
  c.load_delay = 0;
  c.reward_label = "hint";
  c.reward_amount = 2;
  return c;
}

using Lines = std::vector<std::string>;

// Each fill state of each full-screen kind: what a load, then a show, raises.
TEST(SimAdNetwork, FillStatesDecideLoadAndShow) {
  struct Case {
    SimAdKind kind;
    SimFill fill;
    // Loading and showing fail separately: with FailShow the ad loads and counts as ready, and
    // only the show is refused.
    bool ready_after_load;
    Lines after_load;
    Lines after_show;
  };
  const Case cases[] = {
      {SimAdKind::Rewarded, SimFill::Ready, true, {"r.loaded u"}, {"r.displayed u"}},
      {SimAdKind::Rewarded,
       SimFill::None,
       false,
       {"r.load_failed u 204"},
       {"r.display_failed u -23"}},
      {SimAdKind::Rewarded,
       SimFill::FailLoad,
       false,
       {"r.load_failed u -1"},
       {"r.display_failed u -23"}},
      {SimAdKind::Rewarded, SimFill::FailShow, true, {"r.loaded u"}, {"r.display_failed u -23"}},
      {SimAdKind::Interstitial, SimFill::Ready, true, {"i.loaded u"}, {"i.displayed u"}},
      {SimAdKind::Interstitial,
       SimFill::None,
       false,
       {"i.load_failed u 204"},
       {"i.display_failed u -23"}},
      {SimAdKind::Interstitial,
       SimFill::FailLoad,
       false,
       {"i.load_failed u -1"},
       {"i.display_failed u -23"}},
      {SimAdKind::Interstitial,
       SimFill::FailShow,
       true,
       {"i.loaded u"},
       {"i.display_failed u -23"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind == SimAdKind::Rewarded ? "rewarded " : "interstitial ") +
                 std::string(SimFillName(c.fill)));
    // A new network for each case, so no loaded ad or playing show carries over from the one
    // before.
    SimAdNetwork n(Quick());
    Recorder rec(n);
    n.SetFill(c.kind, c.fill);
    const bool rewarded = c.kind == SimAdKind::Rewarded;
    auto ready = [&] { return rewarded ? n.IsRewardedReady("u") : n.IsInterstitialReady("u"); };
    rewarded ? n.LoadRewarded("u") : n.LoadInterstitial("u");
    EXPECT_FALSE(ready()) << "a load is answered on the next update, not during the call";
    EXPECT_TRUE(rec.lines.empty());
    n.Update(1.0 / 60);
    EXPECT_EQ(rec.Take(), c.after_load);
    EXPECT_EQ(ready(), c.ready_after_load);
    EXPECT_FALSE(rewarded ? n.IsInterstitialReady("u") : n.IsRewardedReady("u"))
        << "the other kind is untouched";
    // Guarded by ready(), because the question only has meaning once "u" itself is loaded; in the
    // cases where the load fails this passes without asking about "other".
    EXPECT_FALSE(ready() &&
                 (rewarded ? n.IsRewardedReady("other") : n.IsInterstitialReady("other")))
        << "readiness is per unit";
    rewarded ? n.ShowRewarded("u") : n.ShowInterstitial("u");
    n.Update(1.0 / 60);
    EXPECT_EQ(rec.Take(), c.after_show);
    // The ad is spent whether it was displayed or refused: under FailShow it was ready before the
    // call and is not afterwards.
    EXPECT_FALSE(ready()) << "a show uses the loaded ad up";
    // Only a Ready fill puts an ad on the screen, and the three checks that follow all hang on
    // that. Under FailShow, for example, LastShown stays "none", Close returns false and no hidden
    // event arrives.
    const bool plays = c.fill == SimFill::Ready;
    EXPECT_EQ(n.LastShown(), plays ? (rewarded ? "rewarded" : "interstitial") : "none");
    EXPECT_EQ(n.Close(), plays);
    n.Update(1.0 / 60);
    EXPECT_EQ(rec.Take(), plays ? Lines{rewarded ? "r.hidden u" : "i.hidden u"} : Lines{});
    EXPECT_EQ(n.LastShown(), "none");
    // A second show without a new load fails to display.
    rewarded ? n.ShowRewarded("u") : n.ShowInterstitial("u");
    n.Update(1.0 / 60);
    EXPECT_EQ(rec.Take(), Lines{rewarded ? "r.display_failed u -23" : "i.display_failed u -23"});
  }
}

// The player's hand on a rewarded show, in each order a player can use it.
TEST(SimAdNetwork, RewardedShowEndsByRewardAndClose) {
  struct Case {
    const char* name;
    // Moves the reward event behind the hidden event. Reward() is still accepted at once, but its
    // line appears only after the close; if the ad is closed without it, no reward is sent at all.
    bool reward_after_hidden;
    std::vector<std::string> hand;  // "reward", "close", "click"
    // Runs parallel to hand: accepted[i] is the value the call for hand[i] must return, so both
    // lists need the same length.
    std::vector<bool> accepted;
    Lines events;
  };
  const Case cases[] = {
      {"countdown ran out, then closed",
       false,
       {"reward", "close"},
       {true, true},
       {"r.reward u hint 2", "r.hidden u"}},
      {"closed early", false, {"close"}, {true}, {"r.hidden u"}},
      {"reward granted once only",
       false,
       {"reward", "reward", "close"},
       {true, false, true},
       {"r.reward u hint 2", "r.hidden u"}},
      {"reward after close does nothing",
       false,
       {"close", "reward"},
       {true, false},
       {"r.hidden u"}},
      {"clicked, then watched to the end",
       false,
       {"click", "reward", "close"},
       {true, true, true},
       {"r.clicked u", "r.reward u hint 2", "r.hidden u"}},
      {"network sends the reward on close",
       true,
       {"reward", "close"},
       {true, true},
       {"r.hidden u", "r.reward u hint 2"}},
      {"network sends the reward on close, closed early", true, {"close"}, {true}, {"r.hidden u"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimAdsConfig cfg = Quick();
    cfg.reward_after_hidden = c.reward_after_hidden;
    SimAdNetwork n(cfg);
    n.LoadRewarded("u");
    n.Update(0);
    n.ShowRewarded("u");
    n.Update(0.5);
    // Created only after the show has started, so the loaded and displayed events of the setup
    // stay out of the expected lists.
    Recorder rec(n);
    for (size_t i = 0; i < c.hand.size(); ++i) {
      // Any word other than "reward" or "close" counts as a click, so a misspelt step in the table
      // would not be noticed here.
      bool ok = c.hand[i] == "reward" ? n.Reward() : c.hand[i] == "close" ? n.Close() : n.Click();
      EXPECT_EQ(ok, c.accepted[i]) << c.hand[i];
      n.Update(0.5);
    }
    EXPECT_EQ(rec.Take(), c.events);
    EXPECT_EQ(n.playing(), SimAdNetwork::Playing::None);
    EXPECT_FALSE(n.Close()) << "nothing left to close";
  }
}

TEST(SimAdNetwork, HandDoesNothingWithoutAFullScreenAd) {
  SimAdNetwork n(Quick());
  Recorder rec(n);
  EXPECT_FALSE(n.Reward());
  EXPECT_FALSE(n.Close());
  EXPECT_FALSE(n.Click());
  n.LoadInterstitial("i");
  n.Update(0);
  n.ShowInterstitial("i");
  n.Update(0);
  // Drops the interstitial's own loaded and displayed lines, so that the later comparison holds
  // only the rewarded events.
  rec.Take();
  EXPECT_FALSE(n.Reward()) << "an interstitial grants no reward";
  EXPECT_FALSE(n.Click());
  // A rewarded show while the interstitial plays cannot display.
  n.LoadRewarded("r");
  n.Update(0);
  n.ShowRewarded("r");
  n.Update(0);
  // Loading goes on behind a playing ad; only the show is refused, and the interstitial stays on
  // the screen.
  EXPECT_EQ(rec.Take(), (Lines{"r.loaded r", "r.display_failed r -23"}));
  EXPECT_EQ(n.LastShown(), "interstitial");
}

TEST(SimAdNetwork, LoadsWaitTheirDelayOnTheGameClock) {
  SimAdsConfig cfg = Quick();
  cfg.load_delay = 0.5;
  SimAdNetwork n(cfg);
  Recorder rec(n);
  // Each load counts its own half second. The rewarded one starts at 0 and is due at 0.5; the
  // interstitial starts at 0.2 and is due at 0.7, so at 0.4 neither has been answered.
  n.LoadRewarded("a");
  n.Update(0.2);
  n.LoadInterstitial("b");
  EXPECT_EQ(n.loads_pending(SimAdKind::Rewarded), 1);
  n.Update(0.2);
  EXPECT_TRUE(rec.lines.empty());
  EXPECT_FALSE(n.IsRewardedReady("a"));
  n.Update(0.1);  // 0.5 s since the rewarded load
  EXPECT_EQ(rec.Take(), Lines{"r.loaded a"});
  n.Update(0.2);  // 0.5 s since the interstitial load
  EXPECT_EQ(rec.Take(), Lines{"i.loaded b"});
  // Requests are a running total that an answer does not lower, while pending loads drop back to
  // zero.
  EXPECT_EQ(n.load_requests(SimAdKind::Rewarded), 1);
  EXPECT_EQ(n.load_requests(SimAdKind::Interstitial), 1);
  EXPECT_EQ(n.loads_pending(SimAdKind::Interstitial), 0);
}

// A fill that turns to no inventory takes the loaded ads away; turning back fills them again.
TEST(SimAdNetwork, FillChangeExpiresAndRefills) {
  struct Case {
    SimFill away;
    SimFill back;
    bool ready_again;
  };
  // FailShow still lets an ad load, so turning to it refills the unit; FailLoad does not, so the
  // last case stays empty.
  const Case cases[] = {{SimFill::None, SimFill::Ready, true},
                        {SimFill::FailLoad, SimFill::FailShow, true},
                        {SimFill::None, SimFill::FailLoad, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(SimFillName(c.away)) + " then " + std::string(SimFillName(c.back)));
    SimAdNetwork n(Quick());
    Recorder rec(n);
    n.LoadRewarded("u");
    n.Update(0);
    ASSERT_TRUE(n.IsRewardedReady("u"));
    n.SetFill(SimAdKind::Rewarded, c.away);
    // The ad is gone as soon as the fill changes, without an Update, and the event list checked
    // below shows that no event announces it.
    EXPECT_FALSE(n.IsRewardedReady("u"));
    n.SetFill(SimAdKind::Rewarded, c.back);
    n.Update(0);
    EXPECT_EQ(n.IsRewardedReady("u"), c.ready_again);
    // The refill raises a second loaded event on the next Update. When the new fill cannot load,
    // nothing more is raised, not even a load failure, since the game asked for nothing.
    EXPECT_EQ(rec.Take(),
              c.ready_again ? (Lines{"r.loaded u", "r.loaded u"}) : Lines{"r.loaded u"});
    EXPECT_EQ(n.load_requests(SimAdKind::Rewarded), 1) << "a refill is not the game's load";
  }
  // A load under way is answered by the fill of the moment it ends.
  SimAdNetwork n(Quick());
  Recorder rec(n);
  n.LoadInterstitial("u");
  // Changed between the request and its answer: the load began under the earlier fill and still
  // fails with the no-fill code.
  n.SetFill(SimAdKind::Interstitial, SimFill::None);
  n.Update(0);
  EXPECT_EQ(rec.Take(), Lines{"i.load_failed u 204"});
}

TEST(SimAdNetwork, BannerAndRectangleFollowTheLastCall) {
  SimAdNetwork n(Quick());
  EXPECT_EQ(n.LastShown(), "none");
  n.ShowBanner("b");  // not created yet: nothing to show
  EXPECT_FALSE(n.banner_visible());
  n.CreateBanner("b", AdViewPosition::BottomCenter);
  n.SetBannerExtraParameter("b", "adaptive_banner", "true");
  // The ShowBanner call made before the banner existed is not remembered, so creating it does not
  // bring it up.
  EXPECT_FALSE(n.banner_visible()) << "a banner starts hidden";
  EXPECT_EQ(n.banner_parameters("b").at("adaptive_banner"), "true");
  n.CreateMRec("m", AdViewPosition::TopCenter);
  n.ShowBanner("b");
  n.ShowBanner("b");
  EXPECT_EQ(n.LastShown(), "banner");
  n.ShowMRec("m");
  EXPECT_EQ(n.LastShown(), "rectangle");
  n.ShowBanner("b");  // already showing: still below the rectangle in the order shown
  EXPECT_EQ(n.LastShown(), "rectangle");
  // Hiding the top view uncovers the one shown before it, so the banner is reported again without
  // another show call.
  n.HideMRec("m");
  EXPECT_EQ(n.LastShown(), "banner");
  n.LoadRewarded("r");
  n.Update(0);
  n.ShowRewarded("r");
  // A full-screen ad counts as shown directly after the call, with no Update in between, and Close
  // uncovers the banner just as directly.
  EXPECT_EQ(n.LastShown(), "rewarded") << "a full-screen ad covers the banner";
  n.Close();
  EXPECT_EQ(n.LastShown(), "banner");
  n.HideBanner("b");
  n.HideBanner("b");
  EXPECT_FALSE(n.banner_visible());
  EXPECT_EQ(n.LastShown(), "none");
}

TEST(SimAdNetwork, StartUpServices) {
  SimAdNetwork n(Quick());
  Recorder rec(n);
  n.SetSdkKey("key-1");
  n.Initialize();
  n.Initialize();
  EXPECT_FALSE(n.initialized_now()) << "ready on the next update";
  n.Update(0);
  EXPECT_TRUE(n.initialized_now());
  // Two Initialize calls before the Update lead to a single event.
  EXPECT_EQ(rec.Take(), Lines{"initialized"});
  EXPECT_EQ(n.sdk_key(), "key-1");
  n.Connect("attr");
  EXPECT_EQ(n.attribution_key(), "attr");
  EXPECT_TRUE(n.Complete());
}

// A handler may call the network back while it is being raised (the game reloads from its
// handlers).
TEST(SimAdNetwork, HandlersMayCallBack) {
  SimAdNetwork n(Quick());
  n.SetFill(SimAdKind::Rewarded, SimFill::FailLoad);
  // Each failure asks for the same unit again from inside the event. The new load has to wait for
  // the next Update; with no delay, answering it in the same one would never end.
  n.rewarded.load_failed.Subscribe([&](const std::string& u, int) { n.LoadRewarded(u); });
  n.LoadRewarded("u");
  for (int i = 0; i < 5; ++i) n.Update(0);
  // One load from the test and one from each of the five failures make six requests, the last of
  // them still waiting.
  EXPECT_EQ(n.load_requests(SimAdKind::Rewarded), 6);
  EXPECT_EQ(n.loads_pending(SimAdKind::Rewarded), 1);
}

TEST(SimAdsConfig, ReadsEverySetting) {
  std::string error;
  auto c = ParseSimAdsConfig(
      "rewarded: fail-show\ninterstitial: none\nload_delay: 0.25\nreward_label: hint\n"
      "reward_amount: 3\nreward_after_hidden: true\nno_fill_code: 1\nload_error_code: 2\n"
      "display_error_code: 3\ninterstitial_close_delay: 4\nrewarded_countdown: 9\n",
      "ads.yaml", &error);
  ASSERT_TRUE(c) << error;
  EXPECT_EQ(c->rewarded_fill, SimFill::FailShow);
  EXPECT_EQ(c->interstitial_fill, SimFill::None);
  EXPECT_DOUBLE_EQ(c->load_delay, 0.25);
  EXPECT_EQ(c->reward_label, "hint");
  EXPECT_EQ(c->reward_amount, 3);
  EXPECT_TRUE(c->reward_after_hidden);
  EXPECT_EQ(c->no_fill_code, 1);
  EXPECT_EQ(c->load_error_code, 2);
  EXPECT_EQ(c->display_error_code, 3);
  EXPECT_DOUBLE_EQ(c->interstitial_close_delay, 4);
  EXPECT_DOUBLE_EQ(c->rewarded_countdown, 9);
  // An empty text is a valid configuration that keeps the defaults, not an error.
  auto empty = ParseSimAdsConfig("", "ads.yaml", &error);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->rewarded_fill, SimFill::Ready);
}

TEST(SimAdsConfig, BadValuesNameFileAndLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"rewarded: full\n", "ads.yaml:1: 'rewarded' must be ready, none, fail-load or fail-show"},
      {"rewarded: ready\nload_delay: -1\n", "ads.yaml:2: 'load_delay' must be a number"},
      {"load_delay: soon\n", "ads.yaml:1: 'load_delay' must be a number"},
      {"\n\nreward_amount: 0\n", "ads.yaml:3: 'reward_amount' must be a whole number"},
      {"reward_amount: 1.5\n", "ads.yaml:1: 'reward_amount' must be a whole number"},
      {"reward_after_hidden: often\n", "ads.yaml:1: 'reward_after_hidden' must be true or false"},
      {"reward_label: ''\n", "ads.yaml:1: 'reward_label' must not be empty"},
      {"rewarded_countdown: 0.5\n", "ads.yaml:1: 'rewarded_countdown' must be at least 1"},
      {"interstitial: [ready]\n", "ads.yaml:1: 'interstitial' must be a single value"},
      {"rewarded: ready\nbanner: big\n", "ads.yaml:2: unknown ad setting 'banner'"},
      {"- ready\n", "ads.yaml:1: the ad settings must be a mapping"},
      {"rewarded: [ready\n", "ads.yaml:"},
  };
  for (auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    std::string error;
    EXPECT_FALSE(ParseSimAdsConfig(text, "ads.yaml", &error));
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(error.rfind(expected, 0), 0u) << error;
  }
  // Nesting deep enough to overflow yaml-cpp's recursion is refused before it reads the file.
  std::string deep = "rewarded: " + std::string(100000, '[') + std::string(100000, ']') + "\n";
  std::string error;
  EXPECT_FALSE(ParseSimAdsConfig(deep, "ads.yaml", &error));
  // Only the beginning of the message is compared, so the depth limit can change without touching
  // this test.
  EXPECT_NE(error.find("ads.yaml:1: nesting deeper than"), std::string::npos) << error;
  EXPECT_FALSE(LoadSimAdsConfig("/nonexistent/ads.yaml", &error));
  // A file that cannot be opened has no line to name, so only its path stands before the message.
  EXPECT_EQ(error, "/nonexistent/ads.yaml: cannot be read");
}

TEST(SimAdsConfig, TheShippedSettingsRead) {
  std::string error;
  // The path is joined from two adjacent string literals, so QM_CONTENT_DIR must be defined as a
  // quoted string.
  auto c = LoadSimAdsConfig(QM_CONTENT_DIR "/config/ads.yaml", &error);
  ASSERT_TRUE(c) << error;
  EXPECT_EQ(c->rewarded_fill, SimFill::Ready);
  EXPECT_EQ(c->interstitial_fill, SimFill::Ready);
}

}  // namespace
}  // namespace qm
