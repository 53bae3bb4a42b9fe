// The boot request against the reference server: its exact address in both languages and the
// install counter across starts, the retries while the server fails, what a valid answer stores,
// the partial application before a bad number, and nothing sent without an app server.
#include "net/app_init.h"

#include <gtest/gtest.h>

#include "net/main_controller.h"
#include "persistence/save_keys.h"
#include "platform/files.h"
#include "tests/net/net_fixture.h"
#include "tests/support/log_capture.h"

namespace qm::test {
namespace {

// Drives the boot request through a real engine and a test server, then checks both ends: what the
// server logged, and what ended up in the preferences, the log and the component. A test sets up
// the rig's configuration, faults or answer file first, then starts the boot, then pumps frames
// until a condition holds, because the request only advances while the rig is pumped. State that
// survives a try, such as the install mark and the stored limits, lives in the rig's preferences,
// so a fresh rig means a fresh install. The last two tests call the number and language helpers
// directly.
constexpr const char* kBootPath = "/app/quenmora/init.php";

// Puts an AppInit on a new object and wakes it by hand. The retry interval is assigned before
// Awake so that the first wait already uses it. The returned reference points into the rig's
// object, so it must not be used once the rig is gone.
AppInit& StartBoot(NetRig& rig, float retry_interval = 10) {
  Object& o = rig.Make("AdManager");
  AppInit& boot = o.Add<AppInit>();
  boot.retry_interval = retry_interval;
  boot.Awake();
  return boot;
}

TEST(AppInitTest, AsksWithTheExactAddressInEachLanguageAndCountsTheInstall) {
  struct Case {
    const char* code;
    const char* lang;
  };
  // Each language gets its own rig, so no install mark is carried over from the previous round and
  // the first start must again report installsend=1.
  for (const Case& c : {Case{"en", "English"}, Case{"ja", "Japanese"}}) {
    NetRig rig;
    rig.host.MutableFacts().system_language = c.code;
    // Tests that look for lines starting with "log: " pass true here; the capture has to exist
    // before the boot starts, since the address is logged first.
    LogCapture log(true);
    AppInit& first = StartBoot(rig);
    ASSERT_TRUE(rig.Pump([&] { return first.isComplete; })) << c.code;
    const std::string expected = std::string("installsend=1&os=android&version=1.1.0&bundle=") +
                                 "com.example.quenmora&lang=" + c.lang;
    EXPECT_EQ(first.url, "https://" + rig.server.host() + kBootPath + "?" + expected);
    const auto& lines = log.lines();
    // Guards the indexing below: the address, the sending notice and the answer make three lines
    // at least.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "log: url === " + first.url);
    EXPECT_EQ(lines[1], "log: 自社サーバーへリクエスト送信");
    // The answer, then its three limits.
    const std::optional<std::string> body =
        ReadText(std::filesystem::path(QM_SERVER_DATA_DIR) / "app/quenmora/init.php");
    ASSERT_TRUE(body.has_value());
    // The expected log line is built from the same file the server answers with, so changing the
    // limits in that file does not break the test. The body is followed by four spaces and the
    // three limits as text: limits of 10, 30 and 3 would end the line with "    10 30 3".
    const nlohmann::json answer = nlohmann::json::parse(*body);
    const std::string shown = "log: " + *body + "    " + answer.value("pause_limit_secound", "") +
                              " " + answer.value("menu_limit_secound", "") + " " +
                              answer.value("menu_limit_count", "");
    // Searched for rather than indexed, because its place after the first two lines is not part of
    // the rule.
    EXPECT_NE(std::find(lines.begin(), lines.end(), shown), lines.end()) << shown;
    auto logged = rig.server.RequestsTo(kBootPath);
    ASSERT_EQ(logged.size(), 1u) << c.code;
    EXPECT_EQ(logged[0]["method"], "GET");
    EXPECT_EQ(logged[0]["query"], expected);
    // Marked done once the valid answer is in; the second start below depends on this stored
    // value.
    EXPECT_EQ(keys::Read(rig.prefs, keys::kInstall), keys::kInstallDone);

    // The next start of the app says the install is known.
    rig.MakeEngine();
    // The preferences outlive the engine, so the new boot finds the install mark and sends
    // installsend=9 instead of 1. From here on only this boot may be read, not the one from the
    // earlier engine.
    AppInit& next = StartBoot(rig);
    ASSERT_TRUE(rig.Pump([&] { return next.isComplete; })) << c.code;
    logged = rig.server.RequestsTo(kBootPath);
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[1]["query"], std::string("installsend=9&os=android&version=1.1.0&bundle=") +
                                      "com.example.quenmora&lang=" + c.lang);
  }
}

// The bundle holds an ampersand, an equals sign and a space. Sent raw, it would split into
// "com.example" and an extra pair named x, giving six pairs instead of five. Index 3 is the bundle
// because the order is installsend, os, version, bundle, lang.
TEST(AppInitTest, TheBundleAndLanguageAreSentPercentEncoded) {
  NetRig rig;
  rig.config.bundle = "com.example&x=1 y";
  rig.MakeEngine();
  AppInit& boot = StartBoot(rig);
  ASSERT_TRUE(rig.Pump([&] { return boot.isComplete; }));
  const auto logged = rig.server.RequestsTo(kBootPath);
  ASSERT_EQ(logged.size(), 1u);
  const auto pairs = DecodeQuery(logged[0]["query"]);
  ASSERT_EQ(pairs.size(), 5u);
  EXPECT_EQ(pairs[3], (std::pair<std::string, std::string>{"bundle", "com.example&x=1 y"}));
}

// Three failed tries must leave nothing behind: the install still reads as the first one and no
// limit is stored. Emptying the fault table then lets the same component finish without being
// restarted.
TEST(AppInitTest, RetriesWhileTheServerFailsAndCompletesOnceItAnswers) {
  NetRig rig;
  rig.server.SetFaults({{kBootPath, {{"status", 500}}}});
  AppInit& boot = StartBoot(rig, 0.3f);
  ASSERT_TRUE(rig.Pump([&] { return boot.attempts() >= 3; }));
  EXPECT_FALSE(boot.isComplete);
  EXPECT_EQ(keys::Read(rig.prefs, keys::kInstall), keys::kInstallFirst);
  EXPECT_FALSE(keys::Has(rig.prefs, keys::kMenuLimitCount));
  rig.server.SetFaults(nlohmann::json::object());
  ASSERT_TRUE(rig.Pump([&] { return boot.isComplete; }));
  // Every try reached the server, and none follows the valid answer.
  const int tries = boot.attempts();
  // The server logs a request even when it answers with a fault, so its count has to match the
  // component's own counter exactly.
  EXPECT_EQ(rig.server.RequestsTo(kBootPath).size(), static_cast<size_t>(tries));
  // One second covers three intervals of 0.3 s, long enough for a retry loop that had not stopped
  // to show itself.
  rig.PumpFor(1);
  EXPECT_EQ(boot.attempts(), tries);
}

// The clock is just past 0.5 s when the first pump ends, and one more second brings it to about
// 1.5 s, still short of the 2 s interval, so the count must stay at 1. The last pump allows 3 s
// more, which takes in the end of the interval.
TEST(AppInitTest, WaitsTheRetryIntervalBetweenTries) {
  NetRig rig;
  rig.server.SetFaults({{kBootPath, {{"status", 503}}}});
  AppInit& boot = StartBoot(rig, 2);
  ASSERT_TRUE(rig.Pump([&] { return boot.attempts() == 1 && rig.engine->time() > 0.5; }));
  rig.PumpFor(1);
  EXPECT_EQ(boot.attempts(), 1);  // still inside the interval
  ASSERT_TRUE(rig.Pump([&] { return boot.attempts() == 2; }, 3));
}

// One server answer as raw JSON and what must come out of it. The cases fill this by position, so
// the order of the members has to match the tables.
struct AnswerCase {
  const char* name;
  std::string answer;
  bool apply, attribution, webview;
  float pause, menu;
  int count, kidou;
};

TEST(AppInitTest, AValidAnswerSetsTheSwitchesAndLimits) {
  // A switch is on only for the text "1": "2", "yes" and a missing key all read as off. The limits
  // arrive as text and may carry a sign, so "+7" becomes 7 and "-1" stays -1. The unknown key
  // "extra" must not make the answer invalid, even though its value is a number.
  const AnswerCase cases[] = {
      {"all on",
       R"({"apply":"1","attribution":"1","jisha_webview":"1","pause_limit_secound":"12.5",)"
       R"("menu_limit_secound":"30","menu_limit_count":"4","ads_kidou":"2"})",
       true, true, true, 12.5f, 30, 4, 2},
      {"all off",
       R"({"apply":"0","attribution":"2","jisha_webview":"yes","pause_limit_secound":"10",)"
       R"("menu_limit_secound":"+7","menu_limit_count":"-1","ads_kidou":"0","extra":3})",
       false, false, false, 10, 7, -1, 0},
      {"switches missing",
       R"({"pause_limit_secound":"1","menu_limit_secound":"2","menu_limit_count":"3",)"
       R"("ads_kidou":"4"})",
       false, false, false, 1, 2, 3, 4},
  };
  for (const AnswerCase& c : cases) {
    NetRig rig(true);
    rig.server.WriteAnswer("app/quenmora/init.php", c.answer);
    // Starts from the opposite of the expected value, so the check below passes only if the answer
    // really wrote the switch. In the case without "apply" it goes from true to false, which shows
    // that a missing key is written as off rather than skipped.
    MainController::Instance(*rig.engine).APPLY_CHECK = !c.apply;
    AppInit& boot = StartBoot(rig);
    ASSERT_TRUE(rig.Pump([&] { return boot.isComplete; })) << c.name;
    EXPECT_EQ(MainController::Instance(*rig.engine).APPLY_CHECK, c.apply) << c.name;
    EXPECT_EQ(boot.isAttribution, c.attribution) << c.name;
    EXPECT_EQ(boot.is_jisha_webview, c.webview) << c.name;
    EXPECT_FLOAT_EQ(keys::Read(rig.prefs, keys::kPauseLimitSecound), c.pause) << c.name;
    EXPECT_FLOAT_EQ(keys::Read(rig.prefs, keys::kMenuLimitSecound), c.menu) << c.name;
    EXPECT_EQ(keys::Read(rig.prefs, keys::kMenuLimitCount), c.count) << c.name;
    EXPECT_EQ(keys::Read(rig.prefs, keys::kAdsKidou), c.kidou) << c.name;
    EXPECT_EQ(keys::Read(rig.prefs, keys::kInstall), keys::kInstallDone) << c.name;
    EXPECT_EQ(boot.attempts(), 1) << c.name;
  }
}

// The answer carries both names with opposite values: "attribution" is "0" and "tracker" is "1".
// Reading the usual name would give false, so true proves the configured key was used.
TEST(AppInitTest, TheAttributionSwitchIsReadUnderItsConfiguredName) {
  NetRig rig(true);
  rig.server.WriteAnswer("app/quenmora/init.php",
                         R"({"apply":"0","attribution":"0","tracker":"1",)"
                         R"("pause_limit_secound":"1","menu_limit_secound":"2",)"
                         R"("menu_limit_count":"3","ads_kidou":"4"})");
  rig.config.attribution_key = "tracker";
  rig.MakeEngine();
  AppInit& boot = StartBoot(rig);
  ASSERT_TRUE(rig.Pump([&] { return boot.isComplete; }));
  EXPECT_TRUE(boot.isAttribution);
}

// The fields are applied in order and the work stops at the first bad number. The switches and the
// two time limits come before the count and are kept; ads_kidou comes after it and is not stored,
// although its own value "1" is valid. The install is not marked done either, so the boot stays
// incomplete and tries again.
TEST(AppInitTest, ABadCountKeepsWhatCameBeforeItAndRetries) {
  for (const char* count : {"3.5", "three", ""}) {
    NetRig rig(true);
    rig.server.WriteAnswer(
        "app/quenmora/init.php",
        std::string(R"({"apply":"1","attribution":"1","jisha_webview":"1",)") +
            R"("pause_limit_secound":"12","menu_limit_secound":"34","menu_limit_count":")" + count +
            R"(","ads_kidou":"1"})");
    LogCapture log(true);
    AppInit& boot = StartBoot(rig, 0.3f);
    // A second try means the first answer has been dealt with completely, so the checks below do
    // not look at a half-applied one.
    ASSERT_TRUE(rig.Pump([&] { return boot.attempts() >= 2; })) << count;
    EXPECT_FALSE(boot.isComplete) << count;
    EXPECT_TRUE(MainController::Instance(*rig.engine).APPLY_CHECK) << count;
    EXPECT_TRUE(boot.isAttribution) << count;
    EXPECT_TRUE(boot.is_jisha_webview) << count;
    EXPECT_FLOAT_EQ(keys::Read(rig.prefs, keys::kPauseLimitSecound), 12) << count;
    EXPECT_FLOAT_EQ(keys::Read(rig.prefs, keys::kMenuLimitSecound), 34) << count;
    EXPECT_FALSE(keys::Has(rig.prefs, keys::kMenuLimitCount)) << count;
    EXPECT_FALSE(keys::Has(rig.prefs, keys::kAdsKidou)) << count;
    EXPECT_EQ(keys::Read(rig.prefs, keys::kInstall), keys::kInstallFirst) << count;
    EXPECT_NE(std::find(log.lines().begin(), log.lines().end(), "log: データが不正"),
              log.lines().end())
        << count;

    // Mended on the server, the next try completes.
    rig.server.WriteAnswer("app/quenmora/init.php",
                           R"({"apply":"0","pause_limit_secound":"1","menu_limit_secound":"2",)"
                           R"("menu_limit_count":"3","ads_kidou":"4"})");
    ASSERT_TRUE(rig.Pump([&] { return boot.isComplete; })) << count;
    EXPECT_EQ(keys::Read(rig.prefs, keys::kMenuLimitCount), 3);
  }
}

// Covers text that is not JSON, JSON that is not an object, an object whose switch is a number and
// whose limits are absent, and blanks. The check asks whether the install key exists at all, which
// is stricter than reading it, since a read also gives the first-install value when nothing is
// stored.
TEST(AppInitTest, AnAnswerThatIsNotTheRecordIsRetried) {
  for (const char* answer : {"not json", "[1,2]", R"({"apply":1})", "   "}) {
    NetRig rig(true);
    rig.server.WriteAnswer("app/quenmora/init.php", answer);
    AppInit& boot = StartBoot(rig, 0.3f);
    ASSERT_TRUE(rig.Pump([&] { return boot.attempts() >= 2; })) << answer;
    EXPECT_FALSE(boot.isComplete) << answer;
    EXPECT_FALSE(keys::Has(rig.prefs, keys::kInstall)) << answer;
  }
}

// With an interval of 0.1 s, half a second would hold several tries. None may be counted, the
// address stays empty, and the notice appears exactly once rather than once per interval.
TEST(AppInitTest, WithoutAnAppServerNothingIsSent) {
  NetRig rig;
  rig.config.app_host.clear();
  rig.MakeEngine();
  LogCapture log(true);
  AppInit& boot = StartBoot(rig, 0.1f);
  rig.PumpFor(0.5);
  EXPECT_EQ(boot.attempts(), 0);
  EXPECT_TRUE(boot.url.empty());
  EXPECT_TRUE(rig.server.Requests().empty());
  EXPECT_EQ(std::count(log.lines().begin(), log.lines().end(),
                       "log: AppInit: no app server configured; the boot request is not sent"),
            1);
}

// The whole text must be a number: blanks around it, "+-3", and the "inf" and "nan" that strtof
// would take are refused. The integer reader also refuses a fraction or an exponent, so "3.0" and
// "1e2" are valid only as floats. 99999999999 is above the int32 maximum of 2147483647 and gives
// no integer, while the float reader returns the nearest float.
TEST(AppInitTest, LimitsReadOnlyWholeNumbers) {
  struct Case {
    const char* text;
    std::optional<float> as_float;
    std::optional<int32_t> as_int;
  };
  const Case cases[] = {
      {"10", 10.f, 10},
      {"2.5", 2.5f, std::nullopt},
      {"+7", 7.f, 7},
      {"-1", -1.f, -1},
      {"3.0", 3.f, std::nullopt},
      {"1e2", 100.f, std::nullopt},
      {"", {}, {}},
      {" 3", {}, {}},
      {"3 ", {}, {}},
      {"three", {}, {}},
      {"inf", {}, {}},
      {"nan", {}, {}},
      {"+-3", {}, {}},
      {"99999999999", 1e11f, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadLimitFloat(c.text), c.as_float) << '"' << c.text << '"';
    EXPECT_EQ(ReadLimitInt(c.text), c.as_int) << '"' << c.text << '"';
  }
}

// A code without a name, the empty one included, gives "Unknown" rather than an empty text.
TEST(AppInitTest, LanguageNames) {
  EXPECT_EQ(AppInit::LanguageName("en"), "English");
  EXPECT_EQ(AppInit::LanguageName("ja"), "Japanese");
  EXPECT_EQ(AppInit::LanguageName("xx"), "Unknown");
  EXPECT_EQ(AppInit::LanguageName(""), "Unknown");
}

}  // namespace
}  // namespace qm::test
