// The game's web views against the reference server: the "WebPage" scene shows the app server's
// promotion page in a litehtml view, laid out and drawn in the game's own draw list, and a
// walkthrough sees it with `expect webview`.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/app.h"
#include "platform/files.h"
#include "support/live_server.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

EnvLookup NoEnv() {
  return [](const char*) -> std::optional<std::string> { return std::nullopt; };
}

class WebPageScene : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() /
                 ("qm_webpage_test_" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  test::LiveServer server;
  std::ostringstream out, err;

  WebPageScene() {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~WebPageScene() override { fs::remove_all(dir); }

  AppOptions Options(const std::string& script) {
    WriteText(dir / "servers.yaml", "app_host: " + server.host() + "\ncontent_host: " +
                                        server.host() + "\nfallback_host: " + server.host() +
                                        "\nca_file: " + server.ca_file().string() + "\n");
    WriteText(dir / "script.txt", script);
    AppOptions o;
    o.headless = true;
    o.save_dir = dir / "save";
    o.content_dir = QM_CONTENT_DIR;
    o.lang = "en";
    o.scene = "WebPage";
    o.servers_file = dir / "servers.yaml";
    o.script = dir / "script.txt";
    return o;
  }
  std::string PageUrl() const {
    return "https://" + server.host() + "/app/orvoads.php?appid=quenmora&version=100&os=Android";
  }
};

TEST_F(WebPageScene, ThePromotionPageIsShownAndDrawnOverTheScene) {
  App app(Options("wait 1\nexpect webview " + PageUrl() + "\nexpect no-opened\n"), out, err,
          NoEnv());
  ASSERT_EQ(app.RunScript(), 0) << err.str() << out.str();
  EXPECT_EQ(server.RequestsTo("/app/orvoads.php").size(), 1u);
  EXPECT_EQ(server.RequestsTo("/app/orvoads/festival.svg").size(), 1u);
  // The page's heading, picture and the scene's backdrop beneath them are in one draw list, the
  // page last.
  const std::vector<DrawItem> list = app.engine().BuildDrawList();
  const auto backdrop = std::find_if(list.begin(), list.end(), [](const DrawItem& d) {
    return d.kind == DrawItem::Sprite && d.name == "servercheck_back";
  });
  const auto heading = std::find_if(list.begin(), list.end(), [](const DrawItem& d) {
    return d.kind == DrawItem::Label && d.name.starts_with("The festival is coming");
  });
  const auto picture = std::find_if(list.begin(), list.end(),
                                    [](const DrawItem& d) { return d.kind == DrawItem::Image; });
  ASSERT_NE(backdrop, list.end());
  ASSERT_NE(heading, list.end());
  ASSERT_NE(picture, list.end());
  EXPECT_LT(backdrop, picture);
  EXPECT_GE(heading->center.x - heading->size.x / 2, 60);  // inside the scene's rectangle
  EXPECT_GE(picture->center.y - picture->size.y / 2, 260);
}

}  // namespace
}  // namespace qm
