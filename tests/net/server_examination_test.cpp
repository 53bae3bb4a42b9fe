// The content server's reachability check against the reference server: an answer in time keeps
// the base URL, a late answer or an error status switches it to the fallback (https), with the
// warning, and the switch is never undone.
#include "net/server_examination.h"

#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "tests/net/net_fixture.h"

namespace qm {
namespace {

constexpr const char* kCheck = "/velmarisk/init_and.php";

TEST(ServerExamination, TheBaseUrlIsTheContentServersOverHttps) {
  test::LiveServer server;
  test::NetWorld w(server);
  ServerExamination& se = ServerExamination::Instance(*w.engine);
  EXPECT_EQ(se.BaseURL(), "https://" + server.host() + "/velmarisk/");
  EXPECT_EQ(se.FallbackRoot(), "https://" + w.config.fallback_host + "/");
  EXPECT_FALSE(se.IsDone());
  EXPECT_EQ(ServerExamination::RootUrl(""), "");
  EXPECT_EQ(ServerExamination::StringBuild("a", 1, std::string("b"), 2.5f), "a1b2.500000");
}

TEST(ServerExamination, TheCheckSwitchesToTheFallbackOnlyWhenItFailsOrTimesOut) {
  struct Case {
    const char* what;
    nlohmann::json fault;  // on the check's path; null: none
    bool done, switched, timeout;
    std::string warning;  // the start of the warning logged; empty: none
  };
  const std::string fallback_root = "https://localhost:";
  const Case cases[] = {
      {"in time", nullptr, true, false, false, ""},
      {"late", {{"delay_ms", 6000}}, false, true, true, "warning: 通信がタイムアウトしました\n"},
      {"error status", {{"status", 500}}, false, true, false, "warning: エラーが発生しました。\n"},
  };
  for (const Case& c : cases) {
    test::LiveServer server;
    if (!c.fault.is_null()) server.SetFaults({{kCheck, c.fault}});
    test::NetWorld w(server);
    test::LogCapture log;
    ServerExamination& se = ServerExamination::Instance(*w.engine);
    const std::string before = se.BaseURL();
    ASSERT_TRUE(w.RunToEnd(se.IRequestWWW(), 8)) << c.what;
    EXPECT_EQ(se.IsDone(), c.done) << c.what;
    EXPECT_EQ(se.IsTimeout(), c.timeout) << c.what;
    EXPECT_EQ(se.switched(), c.switched) << c.what;
    EXPECT_EQ(se.BaseURL(),
              c.switched ? "https://" + w.config.fallback_host + "/velmarisk/" : before)
        << c.what;
    EXPECT_EQ(server.RequestsTo(kCheck).size(), 1u) << c.what;
    if (c.warning.empty()) {
      EXPECT_TRUE(log.lines().empty()) << c.what << ": " << log.lines().front();
    } else {
      ASSERT_EQ(log.lines().size(), 1u) << c.what;
      const std::string& line = log.lines()[0];
      EXPECT_EQ(line.rfind(c.warning, 0), 0u) << line;
      EXPECT_NE(line.find(se.FallbackRoot() + "に切り替えます。"), std::string::npos) << line;
      if (!c.timeout) {
        EXPECT_NE(line.find("HTTP 500"), std::string::npos) << line;
      }
    }
  }
}

// Once switched, a later check that is answered sets IsDone again but keeps the fallback.
TEST(ServerExamination, TheSwitchIsOneWay) {
  test::LiveServer server;
  server.SetFaults({{kCheck, {{"status", 503}}}});
  test::NetWorld w(server);
  ServerExamination& se = ServerExamination::Instance(*w.engine);
  ASSERT_TRUE(w.RunToEnd(se.IRequestWWW(), 8));
  ASSERT_TRUE(se.switched());
  const std::string fallback = se.BaseURL();
  server.SetFaults(nlohmann::json::object());
  ASSERT_TRUE(w.RunToEnd(se.IRequestWWW(), 8));
  EXPECT_TRUE(se.IsDone());
  EXPECT_EQ(se.BaseURL(), fallback);
  // The second check went to the fallback's name.
  const auto asked = server.RequestsTo(kCheck);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0]["headers"].value("Host", ""), server.host());
  EXPECT_EQ(asked[1]["headers"].value("Host", ""), w.config.fallback_host);
}

}  // namespace
}  // namespace qm
