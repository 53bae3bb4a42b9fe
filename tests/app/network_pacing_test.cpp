// The game against the reference server: the App's HTTP client trusts the configured authorities
// only, and a headless run's clock keeps to real time while a request is in flight, so an answer
// the server holds back arrives within the game time it took (frames and scripts alike).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "app/app.h"
#include "net/request_watch.h"
#include "platform/files.h"
#include "support/live_server.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBootPath = "/app/quenmora/init.php";

EnvLookup NoEnv() {
  return [](const char*) -> std::optional<std::string> { return std::nullopt; };
}

class GameAgainstServer : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() /
                 ("qm_pacing_test_" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  test::LiveServer server;
  std::ostringstream out, err;

  GameAgainstServer() {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~GameAgainstServer() override { fs::remove_all(dir); }

  // Options for a headless run of the demo scene against the server (`trusted`: with its CA).
  AppOptions Options(bool trusted = true) {
    std::string text = "app_host: " + server.host() + "\ncontent_host: " + server.host() +
                       "\nfallback_host: " + server.host() + "\n";
    if (trusted) text += "ca_file: " + server.ca_file().string() + "\n";
    WriteText(dir / "servers.yaml", text);
    AppOptions o;
    o.headless = true;
    o.save_dir = dir / "save";
    o.content_dir = QM_CONTENT_DIR;
    o.lang = "en";
    o.scene = "Demo";
    o.servers_file = dir / "servers.yaml";
    return o;
  }
  std::string BootUrl() const { return "https://" + server.host() + kBootPath; }
};

TEST_F(GameAgainstServer, TheClientTrustsTheConfiguredAuthoritiesOnly) {
  for (const bool trusted : {true, false}) {
    SCOPED_TRACE(trusted ? "with the server's CA" : "with the system's");
    App app(Options(trusted), out, err, NoEnv());
    ASSERT_TRUE(app.Init() && app.StartScene()) << err.str();
    const auto request = app.engine().platform().http->Get(BootUrl());
    for (int i = 0; i < 600 && !request->Done(); ++i) app.Step();
    ASSERT_TRUE(request->Done());
    if (trusted) {
      EXPECT_EQ(RequestError(*request), "");
      EXPECT_NE(request->Body().find("apply"), std::string::npos) << request->Body();
    } else {
      EXPECT_TRUE(request->Failed());  // a server the system does not vouch for is not talked to
    }
  }
  EXPECT_EQ(server.RequestsTo(kBootPath).size(), 1u);  // the untrusted one never got its request
}

// Run as fast as it can, 2 s of game time would pass in a few milliseconds and a request answered
// after 0.4 s would still be on its way when the frames end.
TEST_F(GameAgainstServer, FramesKeepToRealTimeWhileARequestIsInFlight) {
  server.SetFaults({{kBootPath, {{"delay_ms", 400}}}});
  App app(Options(), out, err, NoEnv());
  ASSERT_TRUE(app.Init() && app.StartScene()) << err.str();
  const auto request = app.engine().platform().http->Get(BootUrl());
  const double started = app.engine().time();
  app.Step(120);
  EXPECT_NEAR(app.engine().time() - started, 2.0, 1e-9);
  ASSERT_TRUE(request->Done()) << "the answer was still on its way after 2 s of game time";
  EXPECT_EQ(RequestError(*request), "");
  EXPECT_EQ(app.engine().platform().http->InFlight(), 0u);
}

TEST_F(GameAgainstServer, AScriptsFramesKeepToRealTimeWhileARequestIsInFlight) {
  server.SetFaults({{kBootPath, {{"delay_ms", 400}}}});
  AppOptions o = Options();
  WriteText(dir / "wait.txt", "wait 2\n");
  o.script = dir / "wait.txt";
  App app(o, out, err, NoEnv());
  std::unique_ptr<HttpRequest> request;
  double started = -1, answered = -1;
  app.frame_hook = [&] {
    Engine& e = app.engine();
    if (!request) {
      request = e.platform().http->Get(BootUrl());
      started = e.time();
    } else if (answered < 0 && request->Done()) {
      answered = e.time();
    }
  };
  ASSERT_EQ(app.RunScript(), 0) << err.str();
  ASSERT_NE(request, nullptr);
  ASSERT_GE(answered, 0) << "the answer was still on its way when the script's 2 s had passed";
  EXPECT_LT(answered - started, 2.0);
  EXPECT_EQ(RequestError(*request), "");
}

}  // namespace
}  // namespace qm
