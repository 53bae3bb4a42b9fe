// The usage-count report against the reference server: the query of each kind from the session
// table, percent-encoded; nothing sent when asked not to (the indicator still shows and hides);
// the client's default bound reported as an error; no address, no request.
#include "net/appli_data_transmission.h"

#include <gtest/gtest.h>

#include "persistence/session.h"
#include "tests/net/net_fixture.h"
#include "tests/support/log_capture.h"

namespace qm::test {
namespace {

using namespace qm::VornTransmission;
// Checks the usage-count report from the session table through to the request the server logged.
// The fixture points the configuration at the server and fixes the date, and its Send helper runs
// one report to its end and hands back the outcome. The component is fetched per engine through
// Instance, so a test can set its fields before sending and read its address and indicator
// afterwards.
constexpr const char* kReportPath = "/api/escape/count.php";

class AppliDataTest : public ::testing::Test {
 protected:
  NetRig rig{true};
  AppliDataTransmission* report = nullptr;

  // The session table is reached through static calls and would carry values from one test into
  // the next, so it is emptied here and again in TearDown. The fixed date makes the login key
  // predictable: key=20261225.
  void SetUp() override {
    Session::AllDelete();
    rig.server.WriteAnswer("api/escape/count.php", "1");
    rig.config.report_url = rig.Url(kReportPath);
    report = &AppliDataTransmission::Instance(*rig.engine);
    report->today = [] { return std::string("20261225"); };
  }
  void TearDown() override { Session::AllDelete(); }
  // Pumps until the sequence ends and returns its outcome. It uses EXPECT because the ASSERT
  // macros return without a value and cannot be used in a function that returns one.
  Outcome Send(DataType type, bool transmission, double max_seconds = 10) {
    const Outcome outcome = MakeOutcome();
    const SequenceHandle h =
        AppliDataTransmission::DataTransmission(*rig.engine, type, transmission, outcome);
    EXPECT_TRUE(rig.Pump([&] { return !h.Running(); }, max_seconds));
    return outcome;
  }
};

// The same stage "3" gives the key "3" for a play and "Goal3" for a clear, while the weapon name
// shows the encoding: " & " becomes %20%26%20.
TEST_F(AppliDataTest, EachKindSendsItsModeAndKey) {
  Session::SetString(AppliDataTransmission::kPlayStage, "3");
  Session::SetString(AppliDataTransmission::kWeaponBought, "sword & shield");
  struct Case {
    DataType type;
    const char* query;
  };
  const Case cases[] = {
      {DataType::日別ログインカウント, "mode=login&key=20261225&count=1"},
      {DataType::ステージ別クリアカウント, "mode=goal&key=Goal3&count=1"},
      {DataType::ステージ別プレイカウント, "mode=play&key=3&count=1"},
      {DataType::武器所持ユーザーカウント, "mode=weapon&key=sword%20%26%20shield&count=1"},
  };
  size_t sent = 0;
  for (const Case& c : cases) {
    const Outcome outcome = Send(c.type, true);
    EXPECT_TRUE(outcome->succeeded()) << c.query << " " << outcome->error;
    EXPECT_EQ(report->data_url, rig.Url(kReportPath) + "?" + c.query);
    const auto logged = rig.server.RequestsTo(kReportPath);
    // The server's log grows over the cases, so the expected size rises from 1 to 4 and the newest
    // entry is the one to compare.
    ASSERT_EQ(logged.size(), ++sent);
    EXPECT_EQ(logged.back()["method"], "GET");
    EXPECT_EQ(logged.back()["query"], c.query);
  }
}

// A value outside the enumerators leaves mode and key empty and drops the count parameter
// altogether.
TEST_F(AppliDataTest, AKindOutsideTheFourSendsNoCount) {
  report->データの種類 = static_cast<DataType>(7);
  EXPECT_EQ(report->Query(), "?mode=&key=");
}

// The address is still built in full; only the request is left out.
TEST_F(AppliDataTest, NotSendingStillShowsAndHidesTheIndicator) {
  const Outcome outcome = Send(DataType::日別ログインカウント, false);
  EXPECT_EQ(outcome->result, TransmissionResult::NotSent);
  EXPECT_EQ(report->データ送信, TransmissionType::しない);
  EXPECT_EQ(report->data_url, rig.Url(kReportPath) + "?mode=login&key=20261225&count=1");
  EXPECT_EQ(report->busy.shows(), 1);
  EXPECT_FALSE(report->busy.shown());
  rig.PumpFor(0.2);
  EXPECT_TRUE(rig.server.RequestsTo(kReportPath).empty());
}

// Comparing the whole log proves there is a single warning, and the half second afterwards gives a
// retry the chance to appear.
TEST_F(AppliDataTest, AFailureIsWarnedAndNotRetried) {
  rig.server.SetFaults({{kReportPath, {{"status", 500}}}});
  LogCapture log;
  const Outcome outcome = Send(DataType::日別ログインカウント, true);
  EXPECT_EQ(outcome->result, TransmissionResult::Error);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"warning: エラー : HTTP 500"});
  rig.PumpFor(0.5);
  EXPECT_EQ(rig.server.RequestsTo(kReportPath).size(), 1u);
}

// The bound of 1 s runs out before the 2 s delay does, and the indicator must be hidden on this
// path too.
TEST_F(AppliDataTest, TheReportIsBoundedAndATimeOutIsAnError) {
  report->timeout_seconds = 1;
  rig.server.SetFaults({{kReportPath, {{"delay_ms", 2000}}}});
  const Outcome outcome = Send(DataType::日別ログインカウント, true, 5);
  EXPECT_TRUE(outcome->timed_out());
  EXPECT_FALSE(report->busy.shown());
}

// Stands outside the fixture, whose SetUp would supply an address. Transmission is on here, so the
// missing address alone stops the request.
TEST(AppliDataAddress, WithoutAReportAddressNothingIsSent) {
  NetRig rig;
  rig.config.report_url.clear();
  AppliDataTransmission& report = AppliDataTransmission::Instance(*rig.engine);
  const Outcome outcome = MakeOutcome();
  const SequenceHandle h = AppliDataTransmission::DataTransmission(
      *rig.engine, DataType::日別ログインカウント, true, outcome);
  ASSERT_TRUE(rig.Pump([&] { return !h.Running(); }));
  EXPECT_EQ(outcome->result, TransmissionResult::NotSent);
  EXPECT_EQ(report.busy.shows(), 1);
  rig.PumpFor(0.2);
  EXPECT_TRUE(rig.server.Requests().empty());
}

}  // namespace
}  // namespace qm::test
