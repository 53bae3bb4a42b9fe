// The start-up scene's server check on the shipped scenes: what it writes, the title added as the
// scene on screen (drawn over the loading view) or the pop-up without a network, Retry, and a next
// scene that is not wanted or cannot be built.
#include "flow/server_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "app/app.h"
#include "flow/title_manager.h"
#include "support/log_capture.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

class ServerCheckTest : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() /
                 ("qm_server_check_test_" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  std::ostringstream out, err;
  std::unique_ptr<App> app;

  ServerCheckTest() { fs::remove_all(dir); }
  ~ServerCheckTest() override {
    app.reset();
    fs::remove_all(dir);
  }
  // The app on a fresh save with the start-up scene loaded (not started yet).
  ServerCheck& Start(bool online) {
    AppOptions o;
    o.headless = true;
    o.save_dir = dir / "save";
    o.lang = "en";
    o.content_dir = QM_CONTENT_DIR;
    app = std::make_unique<App>(o, out, err);
    EXPECT_TRUE(app->Init()) << err.str();
    app->host().MutableFacts().network_reachable = online;
    EXPECT_TRUE(app->StartScene()) << err.str();
    Object* o_check = app->engine().Find("ServerCheckController");
    EXPECT_NE(o_check, nullptr);
    return *o_check->Get<ServerCheck>();
  }
  bool Shown(const char* name) {
    Object* o = app->engine().Find(name);
    return o && o->ActiveInHierarchy();
  }
  std::vector<std::string> SceneNames() {
    std::vector<std::string> names;
    for (const auto& s : app->engine().scenes()) names.push_back(s->name());
    return names;
  }
};

TEST_F(ServerCheckTest, OnlineTheTitleIsAddedAsTheSceneOnScreenOfflineThePopupStays) {
  struct Case {
    bool online;
    std::vector<std::string> scenes;  // after a second
    const char* active;
    bool popup, loading;
  };
  const Case cases[] = {
      {true, {"ServerCheck", "Title"}, "Title", false, false},
      {false, {"ServerCheck"}, "ServerCheck", true, false},
  };
  for (const Case& c : cases) {
    ServerCheck& check = Start(c.online);
    EXPECT_EQ(app->engine().ActiveSceneName(), "ServerCheck");
    EXPECT_EQ(app->prefs().GetString("servercheck"), "");
    EXPECT_FALSE(Shown("OfflinePopup")) << c.online;
    EXPECT_TRUE(Shown("LoadingLabel")) << c.online;
    app->Step(60);
    EXPECT_EQ(app->prefs().GetString("servercheck"), "on") << c.online;
    EXPECT_EQ(SceneNames(), c.scenes) << c.online;
    EXPECT_EQ(app->engine().ActiveSceneName(), c.active) << c.online;
    EXPECT_EQ(Shown("OfflinePopup"), c.popup) << c.online;
    EXPECT_EQ(Shown("LoadingLabel"), c.loading) << c.online;
    EXPECT_EQ(check.move_load().requested(), c.online) << c.online;
    if (c.online) {
      // The title found the check and is the controller the rest of the game reaches.
      auto* title = dynamic_cast<TitleManager*>(GameManager::Current());
      ASSERT_NE(title, nullptr);
      EXPECT_EQ(title->server_check, &check);
      EXPECT_EQ(app->prefs().GetString("title_events"), "title");
    } else {
      EXPECT_EQ(app->prefs().GetString("title_events"), "servercheck");
    }
    app.reset();
    fs::remove_all(dir);
  }
}

// The loading view lies under a panel beneath every other picture: in the frame the title is
// added its backdrop is drawn after (over) the start-up scene's, and from the next frame on the
// start-up scene's backdrop is no longer drawn at all.
TEST_F(ServerCheckTest, TheAddedTitleIsDrawnOverTheLoadingView) {
  Start(true);
  auto at = [&](const std::vector<DrawItem>& items, const char* name) {
    return std::find_if(items.begin(), items.end(),
                        [&](const DrawItem& d) { return d.name == name; }) -
           items.begin();
  };
  app->Step(1);
  ASSERT_EQ(app->engine().ActiveSceneName(), "Title");
  const std::vector<DrawItem> first = app->engine().BuildDrawList();
  const auto back = at(first, "servercheck_back");
  const auto title = at(first, "title_crossing");
  ASSERT_LT(back, static_cast<long>(first.size()));
  ASSERT_LT(title, static_cast<long>(first.size()));
  EXPECT_LT(back, title);
  app->Step(1);
  const std::vector<DrawItem> next = app->engine().BuildDrawList();
  EXPECT_EQ(at(next, "servercheck_back"), static_cast<long>(next.size()));
  EXPECT_LT(at(next, "title_crossing"), static_cast<long>(next.size()));
}

// Retry while offline keeps the pop-up and asks for nothing; with the network back it brings the
// loading text back and adds the title; further taps while it is on its way add nothing more.
TEST_F(ServerCheckTest, RetryGoesOnOnlyWithTheNetworkAndOnlyOnce) {
  ServerCheck& check = Start(false);
  app->Step(10);
  ASSERT_TRUE(Shown("OfflinePopup"));
  check.Retry();
  app->Step(10);
  EXPECT_TRUE(Shown("OfflinePopup"));
  EXPECT_FALSE(check.move_load().requested());
  EXPECT_EQ(SceneNames(), std::vector<std::string>{"ServerCheck"});

  app->host().MutableFacts().network_reachable = true;
  check.Retry();
  EXPECT_TRUE(Shown("LoadingLabel"));
  check.Retry();
  app->Step(1);
  check.Retry();
  app->Step(30);
  EXPECT_EQ(SceneNames(), (std::vector<std::string>{"ServerCheck", "Title"}));
  EXPECT_FALSE(Shown("OfflinePopup"));
  EXPECT_EQ(app->engine().ActiveSceneName(), "Title");
}

// An empty movescene stays on the loading view; one that cannot be built is logged as an error
// naming it, and the start-up scene stays on screen.
TEST_F(ServerCheckTest, NoNextSceneOrOneThatCannotBeBuiltLeavesTheStartUpSceneOnScreen) {
  struct Case {
    const char* movescene;
    bool requested;
    const char* error;  // part of the logged error; empty: none
  };
  for (const Case& c :
       {Case{"", false, ""}, Case{"Nowhere", true, "\"Nowhere\" cannot be loaded"}}) {
    test::LogCapture log;
    ServerCheck& check = Start(true);
    check.movescene = c.movescene;
    app->Step(30);
    EXPECT_EQ(SceneNames(), std::vector<std::string>{"ServerCheck"}) << c.movescene;
    EXPECT_EQ(app->engine().ActiveSceneName(), "ServerCheck");
    EXPECT_EQ(check.move_load().requested(), c.requested) << c.movescene;
    EXPECT_TRUE(Shown("LoadingLabel"));
    const bool logged = std::any_of(log.lines().begin(), log.lines().end(), [&](auto& l) {
      return l.rfind("error: ", 0) == 0 && l.find(c.error) != std::string::npos;
    });
    EXPECT_EQ(logged, *c.error != '\0') << c.movescene;
    app.reset();
    fs::remove_all(dir);
  }
}

}  // namespace
}  // namespace qm
