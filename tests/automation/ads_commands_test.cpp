// The ad commands of the walkthrough scripts and the simulated ads' view: `ads` sets the fill and
// plays the player's hand, `expect ad` reads the ad on screen, and the view over the game takes
// the taps that land on an ad and grants the reward at the countdown's end.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "automation/script.h"
#include "automation/script_runner.h"
#include "backends/headless/memory_prefs.h"
#include "backends/simads/sim_ad_network.h"
#include "backends/simads_view/sim_ad_view.h"
#include "engine/tap_area.h"
#include "loader/text_files.h"

namespace qm {
namespace {

// Checks the parser alone, with no engine: a good line must give one command, and a bad line one
// error.
TEST(AdsCommandsParse, FormsAndMistakes) {
  const std::pair<const char*, const char*> good[] = {
      {"ads rewarded none", "rewarded none"},
      {"ads interstitial fail-show", "interstitial fail-show"},
      {"ads rewarded ready", "rewarded ready"},
      {"ads interstitial fail-load", "interstitial fail-load"},
      {"ads reward", "reward "},
      {"ads close", "close "},
  };
  // The action lands in name and its argument in text, so joining them with a space turns a bare
  // "ads reward" into "reward " with a trailing blank. That blank shows that text was left empty.
  for (auto& [line, parsed] : good) {
    SCOPED_TRACE(line);
    Script s;
    ASSERT_TRUE(ParseScript(line, s).empty());
    ASSERT_EQ(s.commands.size(), 1u);
    EXPECT_EQ(s.commands[0].kind, CommandKind::Ads);
    EXPECT_EQ(s.commands[0].name + " " + s.commands[0].text, parsed);
  }
  const std::pair<const char*, const char*> bad[] = {
      {"ads", "wrong number of arguments for ads"},
      {"ads rewarded", "ads rewarded: ready, none, fail-load or fail-show, got \"\""},
      {"ads interstitial full",
       "ads interstitial: ready, none, fail-load or fail-show, got \"full\""},
      {"ads reward now", "ads reward takes no argument"},
      {"ads banner ready", "ads: unknown action \"banner\""},
      {"expect ad video",
       "usage: expect ad rewarded|interstitial|banner|rectangle|none, got \"video\""},
      {"expect ad", "wrong number of arguments for expect ad"},
  };
  // The bad line goes second, after a valid "log x", so the expected line number 2 proves that
  // errors carry their own line and that good lines before them raise none.
  for (auto& [line, message] : bad) {
    SCOPED_TRACE(line);
    Script s;
    const auto errors = ParseScript(std::string("log x\n") + line + "\n", s);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].line, 2);
    // rfind from position 0 asks whether the message starts with the expected text, so a message
    // may go on with more detail.
    EXPECT_EQ(errors[0].message.rfind(message, 0), 0u) << errors[0].message;
  }
}

// Records what a tap reaches in the game under the ads.
class Taps : public Component {
 public:
  // Must be set before the first tap, because OnClick writes through it without a null check.
  int* clicks = nullptr;
  void OnClick(const PointerEvent&) override { ++*clicks; }
  std::string_view TypeName() const override { return "Taps"; }
};

// The engine's platform holds plain pointers to network and prefs, so both are declared before it
// and outlive it. State carries over from one Play to the next within a test.
class AdsCommands : public ::testing::Test {
 protected:
  // With no load delay an ad is ready after one engine step. The two-second countdown and
  // one-second close delay are what the waits in the view test are measured against.
  SimAdNetwork network{[] {
    SimAdsConfig c;
    c.load_delay = 0;
    c.rewarded_countdown = 2;
    c.interstitial_close_delay = 1;
    return c;
  }()};
  MemoryPrefs prefs;
  Engine engine{Platform{.prefs = &prefs, .ad_mediation = &network}};
  std::ostringstream out;
  std::vector<std::string> events;
  int game_taps = 0;

  AdsCommands() {
    // The network has no clock of its own here: engine steps drive it, so loads, countdowns and
    // delays move on just as frames run.
    engine.platform_updates.push_back([this](double dt) { network.Update(dt); });
    Scene& scene = engine.AdoptScene(std::make_unique<Scene>(engine, "Test"));
    // The whole screen is the game's, under the ads.
    Object& game = scene.Create("Game", Space::UI);
    // Covers the full 1080 by 1920 screen, so a tap that no ad takes raises game_taps.
    game.Add<TapArea2D>().size = {1080, 1920};
    game.Add<Taps>().clicks = &game_taps;
    SimAdView::Install(engine, network, {{"ads.close", "Close"}});
    // The network's callbacks go into one list in the order they arrive, which lets a test check
    // that the reward comes before the ad is hidden.
    network.rewarded.reward_received.Subscribe(
        [this](const std::string&, const std::string& label, int n) {
          events.push_back("reward " + label + " " + std::to_string(n));
        });
    network.rewarded.hidden.Subscribe([this](const std::string&) { events.push_back("r.hidden"); });
    network.rewarded.load_failed.Subscribe([this](const std::string&, int code) {
      events.push_back("r.failed " + std::to_string(code));
    });
    network.interstitial.hidden.Subscribe(
        [this](const std::string&) { events.push_back("i.hidden"); });
  }

  // Returns the failure text, empty for a script that passed. Line numbers in it start again at 1
  // with each call.
  std::string Play(const std::string& text) {
    Script s;
    s.file = "t.txt";
    const auto errors = ParseScript(text, s);
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].message);
    ScriptRunner runner(engine, out);
    return runner.Run(s).failure;
  }
  // The step between load and show lets the network finish the load; the step after the show lets
  // the ad come up. A failed assertion here leaves just this helper, and the calling test goes on.
  void ShowRewarded() {
    network.LoadRewarded("r");
    engine.Step(1.0 / 60);
    ASSERT_TRUE(network.IsRewardedReady("r"));
    network.ShowRewarded("r");
    engine.Step(1.0 / 60);
  }
  // Unlike ShowRewarded it does not assert readiness, since one test calls it with the fill set to
  // fail the show.
  void ShowInterstitial() {
    network.LoadInterstitial("i");
    engine.Step(1.0 / 60);
    network.ShowInterstitial("i");
    engine.Step(1.0 / 60);
  }
};

// Granting the reward does not take the ad down: it is still on screen until the separate close,
// and the events keep that order.
TEST_F(AdsCommands, RewardThenCloseGrantsTheReward) {
  ShowRewarded();
  EXPECT_EQ(Play("expect ad rewarded\nads reward\nexpect ad rewarded\nads close\nexpect ad none\n"),
            "");
  EXPECT_EQ(events, (std::vector<std::string>{"reward coins 1", "r.hidden"}));
}

TEST_F(AdsCommands, CloseEarlyGrantsNothingAndTheHandFailsWithoutAnAd) {
  ShowRewarded();
  EXPECT_EQ(Play("ads close\nexpect ad none\n"), "");
  EXPECT_EQ(events, (std::vector<std::string>{"r.hidden"}));
  EXPECT_EQ(Play("ads reward\n"),
            "t.txt:1: ads reward: no rewarded ad is playing (the ad on screen is none)");
  EXPECT_EQ(Play("ads close\n"), "t.txt:1: ads close: no rewarded ad or interstitial is playing");
  EXPECT_EQ(Play("expect ad rewarded\n"), "t.txt:1: expect ad rewarded: the ad on screen is none");
  ShowRewarded();
  // The first line passes and the second fails, hence "t.txt:2": one showing of an ad grants one
  // reward.
  EXPECT_EQ(Play("ads reward\nads reward\n"),
            "t.txt:2: ads reward: the reward of this rewarded ad was already granted");
}

TEST_F(AdsCommands, FillCommandsReachTheNetwork) {
  EXPECT_EQ(Play("ads rewarded fail-load\nads interstitial fail-show\n"), "");
  EXPECT_EQ(network.fill(SimAdKind::Rewarded), SimFill::FailLoad);
  EXPECT_EQ(network.fill(SimAdKind::Interstitial), SimFill::FailShow);
  network.LoadRewarded("r");
  // The wait gives the failing load time to report its code -1. The fill is changed after that, so
  // the failure belongs to fail-load and not to none.
  EXPECT_EQ(Play("wait 0.1\nads rewarded none\n"), "");
  EXPECT_EQ(events, (std::vector<std::string>{"r.failed -1"}));
  ShowInterstitial();
  EXPECT_EQ(Play("expect ad none\n"), "") << "a failed show puts nothing on screen";
}

// The rectangle exists from the start but does not count until it is shown. From then on it ranks
// above the banner, and an interstitial above both; closing that brings the rectangle back as the
// answer.
TEST_F(AdsCommands, ExpectAdReadsTheTopmostAd) {
  network.CreateBanner("b", AdViewPosition::BottomCenter);
  network.CreateMRec("m", AdViewPosition::TopCenter);
  network.ShowBanner("b");
  EXPECT_EQ(Play("expect ad banner\n"), "");
  network.ShowMRec("m");
  EXPECT_EQ(Play("expect ad rectangle\n"), "");
  ShowInterstitial();
  EXPECT_EQ(Play("expect ad interstitial\nads close\nexpect ad rectangle\n"), "");
  EXPECT_EQ(events, (std::vector<std::string>{"i.hidden"}));
}

// These lines parse without error, so the missing network is found when the step runs and is
// reported as an ordinary step failure.
TEST_F(AdsCommands, WithoutTheSimulatorTheCommandsFail) {
  Engine bare{Platform{.prefs = &prefs}};
  bare.AdoptScene(std::make_unique<Scene>(bare, "Bare"));
  for (const char* line : {"ads reward", "ads rewarded none", "expect ad none"}) {
    Script s;
    s.file = "t.txt";
    ASSERT_TRUE(ParseScript(line, s).empty());
    ScriptRunner runner(bare, out);
    EXPECT_EQ(runner.Run(s).failure,
              std::string("t.txt:1: ") + line + ": no simulated ad network in this run");
  }
}

// The view: a full-screen ad takes every tap; its close button closes it; the countdown's end
// grants the reward.
TEST_F(AdsCommands, TheViewTakesTheTapsOfTheAdsOnScreen) {
  // Sets the baseline: the centre tap must reach the game once before later unchanged counts can
  // prove that an ad took the tap.
  EXPECT_EQ(Play("tap-at 540 960\n"), "");
  EXPECT_EQ(game_taps, 1) << "no ad: the game gets the tap";

  ShowRewarded();
  EXPECT_EQ(Play("tap-at 540 960\n"), "");
  EXPECT_EQ(game_taps, 1) << "under a rewarded ad the game gets no tap";
  // The tap at 970, 70 hits the close button in the top right corner before the two seconds are
  // up, so hidden is the sole event.
  EXPECT_EQ(Play("expect ad rewarded\ntap-at 970 70\nexpect ad none\nwait 0.05\n"), "");
  EXPECT_EQ(events, (std::vector<std::string>{"r.hidden"})) << "closed early: no reward";

  events.clear();
  ShowRewarded();
  // 2.1 seconds is just past the countdown of 2, so the reward comes from time alone, without "ads
  // reward", and the ad waits for the tap to close.
  EXPECT_EQ(Play("wait 2.1\nexpect ad rewarded\ntap-at 970 70\nwait 0.05\n"), "");
  EXPECT_EQ(events, (std::vector<std::string>{"reward coins 1", "r.hidden"}));
  EXPECT_EQ(game_taps, 1);

  events.clear();
  ShowInterstitial();
  // The first tap comes before the one-second delay is over and leaves the ad up; the same tap
  // after the wait closes it.
  EXPECT_EQ(Play("tap-at 970 70\nexpect ad interstitial\nwait 1\ntap-at 970 70\nexpect ad "
                 "none\nwait 0.05\n"),
            "")
      << "the interstitial's close button shows after its delay";
  EXPECT_EQ(events, (std::vector<std::string>{"i.hidden"}));
  EXPECT_EQ(game_taps, 1);

  network.CreateBanner("b", AdViewPosition::BottomCenter);
  network.ShowBanner("b");
  // Of the two taps, the one at y 1850 lands on the banner and the one at the centre goes through,
  // so the count rises from 1 to 2 and not to 3.
  EXPECT_EQ(Play("wait 0.05\ntap-at 540 1850\ntap-at 540 960\n"), "");
  EXPECT_EQ(game_taps, 2) << "the banner takes the taps on it only";
}

// Ties the view's own lists of picture names and text keys to the content folder, so adding a name
// there without its file or translation fails here.
TEST(AdView, ItsPicturesAndTextsAreShipped) {
  for (const char* name : SimAdView::kPictures)
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(QM_CONTENT_DIR) / "pictures/ads" /
                                        (std::string(name) + ".svg")))
        << name;
  for (const char* lang : {"en", "ja"}) {
    Problems problems;
    const LanguageTexts texts = LoadLanguage(QM_CONTENT_DIR, lang, problems);
    for (const char* key : SimAdView::kTextKeys) {
      auto it = texts.strings.find(key);
      EXPECT_TRUE(it != texts.strings.end() && !it->second.empty()) << lang << " " << key;
    }
    // These two texts show a number, so each language must keep the {n} placeholder. A missing key
    // makes at() throw, which also fails the test.
    for (const char* key : {"ads.reward_in", "ads.close_in"})
      EXPECT_NE(texts.strings.at(key).find("{n}"), std::string::npos) << lang << " " << key;
  }
}

}  // namespace
}  // namespace qm
