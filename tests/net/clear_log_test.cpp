// The clear panel's report reaching the reference server: the exact form with the install cookie,
// nothing without it, and a late answer given up as a time-out.
#include "core/clear_report.h"

#include <gtest/gtest.h>

#include "persistence/save_keys.h"
#include "tests/net/net_fixture.h"

namespace qm::test {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;
// Runs the clear reporter's sequence on an object of the rig and compares the outcome it keeps
// with what the server logged. The install cookie in the preferences decides whether anything is
// sent, so the tests that expect a request write it first.
constexpr const char* kLogPath = "/api/escape/appli_log.php";

// Sends one clear and returns how it ended. The reporter is passed in and must outlive the
// sequence, since the outcome is read from it afterwards.
ReportOutcome Report(NetRig& rig, HttpClearReporter& reporter, int stage, double max_seconds = 10) {
  FormFields fields;
  fields.emplace_back("clearstage", std::to_string(stage));
  Object& o = rig.Make("Clear");
  const SequenceHandle h = o.StartSequence(reporter.LogToServer(std::move(fields)));
  EXPECT_TRUE(rig.Pump([&] { return !h.Running(); }, max_seconds));
  return reporter.last_outcome();
}

// The cookie holds a slash, a plus and an equals sign, which must come back unchanged from the
// decoded form.
TEST(ClearLogTest, TheClearGoesToTheLogRootWithTheCookie) {
  NetRig rig;
  keys::Write(rig.prefs, keys::kCookie, "c00kie/+=");
  HttpClearReporter reporter(*rig.engine);
  EXPECT_EQ(Report(rig, reporter, 3), ReportOutcome::Sent);
  const auto logged = rig.server.RequestsTo(kLogPath);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0]["method"], "POST");
  EXPECT_EQ(
      FormOf(logged[0]),
      (Pairs{{"hash", "c00kie/+="}, {"os", "android"}, {"aid", "12345"}, {"clearstage", "3"}}));
}

TEST(ClearLogTest, WithoutTheCookieNothingIsSent) {
  NetRig rig;
  HttpClearReporter reporter(*rig.engine);
  EXPECT_EQ(Report(rig, reporter, 3), ReportOutcome::NotSent);
  rig.PumpFor(0.2);
  EXPECT_TRUE(rig.server.Requests().empty());
}

TEST(ClearLogTest, ALateAnswerIsGivenUpAfterFiveSeconds) {
  NetRig rig;
  keys::Write(rig.prefs, keys::kCookie, "cookie");
  // The answer would come at 5.2 s, so ending before 5.1 s shows the reporter gave up by itself.
  rig.server.SetFaults({{kLogPath, {{"delay_ms", 5200}}}});
  HttpClearReporter reporter(*rig.engine);
  const double started = rig.engine->time();
  EXPECT_EQ(Report(rig, reporter, 5, 8), ReportOutcome::TimedOut);
  EXPECT_LT(rig.engine->time() - started, 5.1);
}

TEST(ClearLogTest, AnErrorAnswerIsAFailure) {
  NetRig rig;
  keys::Write(rig.prefs, keys::kCookie, "cookie");
  rig.server.SetFaults({{kLogPath, {{"status", 503}}}});
  HttpClearReporter reporter(*rig.engine);
  EXPECT_EQ(Report(rig, reporter, 5), ReportOutcome::Failed);
}

}  // namespace
}  // namespace qm::test
