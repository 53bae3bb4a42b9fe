// The ad file list against the reference server: a good answer replaces the list; an empty
// answer, an error status, a garbage body or no server at all set IsError and keep the list.
#include "net/json_check.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "net/server_examination.h"
#include "support/log_capture.h"
#include "tests/engine/test_scene.h"
#include "tests/net/net_fixture.h"

namespace qm {
namespace {

constexpr const char* kList = "/velmarisk/json/jsoncheck.php";

TEST(JsonCheck, StringShapingDropsEmptyPiecesAndRefusesNamesThatAreNoPlainFileNames) {
  struct Case {
    const char* value;
    bool ok;
    std::vector<std::string> names;  // the list after it (it starts as {"old"})
  };
  const Case cases[] = {
      {"a,,b,", true, {"a", "b"}},
      {"a,b,c", true, {"a", "b", "c"}},
      {" a ,b", true, {" a ", "b"}},  // not trimmed
      {",,", true, {}},
      {"a,b\n", true, {"a", "b"}},  // the answer file's last line end
      {"a,b\r\n", true, {"a", "b"}},
      {"a,b\n\n", false, {"old"}},
      {"a,../b", false, {"old"}},
      {"a,..", false, {"old"}},
      {"a,b\\c", false, {"old"}},
      {"a,b\nc", false, {"old"}},
      {"a,\xC3\xA9", false, {"old"}},
  };
  for (const Case& c : cases) {
    test::EngineFixture f;
    JsonCheck& j = JsonCheck::Instance(f.engine);
    ASSERT_TRUE(j.StringShaping("old"));
    std::string why;
    EXPECT_EQ(j.StringShaping(c.value, &why), c.ok) << c.value;
    EXPECT_EQ(j.Data(), c.names) << c.value;
    EXPECT_EQ(why.empty(), c.ok) << c.value;
  }
}

TEST(JsonCheck, TheListsOutcomesAgainstTheServer) {
  struct Case {
    const char* what;
    const char* answer;    // the list file's text
    nlohmann::json fault;  // on the list's path; null: none
    bool error;
    std::vector<std::string> names;  // the list after it (it starts as {"old"})
    const char* logged;              // part of the one line logged; empty: none
  };
  const Case cases[] = {
      {"good", "ad_a.json,,ad_b.json,", nullptr, false, {"ad_a.json", "ad_b.json"}, ""},
      {"empty", "", nullptr, true, {"old"}, "error: https://"},
      {"error status", "ad_a.json", {{"status", 500}}, true, {"old"}, "----->500"},
      {"garbage", "ad_a.json", {{"garbage", true}}, true, {"old"}, "is not a plain file name"},
      {"dropped", "ad_a.json", {{"drop", true}}, true, {"old"}, "warning: https://"},
  };
  for (const Case& c : cases) {
    test::LiveServer server;
    server.CopyData();
    server.WriteAnswer(std::string(kList).substr(1), c.answer);
    if (!c.fault.is_null()) server.SetFaults({{kList, c.fault}});
    test::NetWorld w(server);
    JsonCheck& j = JsonCheck::Instance(*w.engine);
    ASSERT_TRUE(j.StringShaping("old"));
    test::LogCapture log;
    ASSERT_TRUE(w.RunToEnd(j.IRequestWWW(), 10)) << c.what;
    EXPECT_EQ(j.IsError(), c.error) << c.what;
    EXPECT_EQ(j.Data(), c.names) << c.what;
    if (*c.logged == '\0') {
      EXPECT_TRUE(log.lines().empty()) << c.what;
    } else {
      ASSERT_EQ(log.lines().size(), 1u) << c.what;
      EXPECT_NE(log.lines()[0].find(c.logged), std::string::npos) << log.lines()[0];
    }
    // The content server itself, with the query the list is asked with.
    const auto asked = server.RequestsTo(kList);
    ASSERT_EQ(asked.size(), 1u) << c.what;
    EXPECT_EQ(asked[0].value("query", ""), "version=100&os=android") << c.what;
  }
}

// The list goes to the content server even after the base URL switched to the fallback; with no
// content server configured nothing is asked and the request counts as failed.
TEST(JsonCheck, TheListUsesTheContentServerNotTheBaseUrl) {
  test::LiveServer server;
  test::NetWorld w(server);
  JsonCheck& j = JsonCheck::Instance(*w.engine);
  ServerExamination::Instance(*w.engine).RequestWWWFaild();
  ASSERT_NE(ServerExamination::Instance(*w.engine).BaseURL().find("localhost"), std::string::npos);
  EXPECT_EQ(j.Url(),
            "https://" + server.host() + "/velmarisk/json/jsoncheck.php?version=100&os=android");
  w.config.content_host.clear();
  EXPECT_EQ(j.Url(), "");
  ASSERT_TRUE(w.RunToEnd(j.IRequestWWW(), 1));
  EXPECT_TRUE(j.IsError());
  EXPECT_TRUE(server.RequestsTo(kList).empty());
}

}  // namespace
}  // namespace qm
