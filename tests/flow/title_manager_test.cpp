// The title's controller on the shipped scene: the device check by the screen's shape, the
// privacy policy from the configuration (opened only as an https address), the server check's
// loading label, the reveal run again by the promotion panel's events, and the links file's
// errors.
#include "flow/title_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>

#include "app/app.h"
#include "engine/tween.h"
#include "flow/app_links.h"
#include "flow/server_check_view.h"
#include "platform/files.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

class TitleTest : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() /
                 ("qm_title_test_" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  std::ostringstream out, err;
  std::unique_ptr<App> app;

  TitleTest() { fs::remove_all(dir); }
  ~TitleTest() override {
    app.reset();
    fs::remove_all(dir);
  }
  // The app on a fresh save, initialised; the title not started yet.
  App& Init() {
    AppOptions o;
    o.headless = true;
    o.scene = "Title";
    o.save_dir = dir / "save";
    o.lang = "en";
    o.content_dir = QM_CONTENT_DIR;
    app = std::make_unique<App>(o, out, err);
    EXPECT_TRUE(app->Init()) << err.str();
    return *app;
  }
  TitleManager& Start() {
    EXPECT_TRUE(app->StartScene()) << err.str();
    auto* t = dynamic_cast<TitleManager*>(GameManager::Current());
    EXPECT_NE(t, nullptr);
    return *t;
  }
  void Seconds(double s) { app->Step(static_cast<int>(s * 60 + 0.5)); }
};

// A tablet's screen is written "and_tablet", a phone's "smartphone", whatever was there before;
// the desktop window, phone-shaped, counts as a phone.
TEST_F(TitleTest, TheDeviceCheckWritesTheTerminalByTheScreensShape) {
  struct Case {
    Vec2 screen;
    const char* before;
    const char* want;
  };
  for (const Case& c : {Case{{1080, 1920}, "and_tablet", "smartphone"},
                        Case{{1536, 2048}, "smartphone", "and_tablet"},
                        Case{{2560, 1600}, "", "and_tablet"}, Case{{540, 960}, "", "smartphone"}}) {
    Init();
    app->host().MutableFacts().screen_size = c.screen;
    if (*c.before) app->prefs().SetString("use_terminal", c.before);
    Start();
    EXPECT_EQ(app->prefs().GetString("use_terminal"), c.want) << c.screen.x << "x" << c.screen.y;
    app.reset();
    fs::remove_all(dir);
  }
}

// The policy button opens the address of content/config/links.yaml; an address that is not https
// is not handed to the browser.
TEST_F(TitleTest, ThePolicyOpensTheConfiguredHttpsAddressOnly) {
  Init();
  TitleManager& t = Start();
  AppLinks links;
  Problem problem;
  ASSERT_TRUE(LoadAppLinks(QM_CONTENT_DIR, &links, &problem)) << problem.ToString();
  EXPECT_EQ(t.policy_url, links.policy_url);
  t.BtnPolicy();
  EXPECT_EQ(app->host().opened, std::vector<std::string>{links.policy_url});
  for (const char* bad : {"http://www.quenmora.example/privacy/", "javascript:alert(1)", ""}) {
    t.policy_url = bad;
    t.BtnPolicy();
  }
  EXPECT_EQ(app->host().opened.size(), 1u);
}

class FakeServerCheck : public Component, public ServerCheckView {
 public:
  std::string_view TypeName() const override { return "FakeServerCheck"; }
  void HideLoadingLabel() override { ++hidden; }
  int hidden = 0;
};

// With the start-up scene loaded beside the title, every run of the reveal takes its loading
// label down; the promotion panel's close runs the reveal again from the start, with the close
// sound, and the buttons take taps once its frames are in again.
TEST_F(TitleTest, TheRevealTakesTheLoadingLabelDownAndRunsAgainFromTheStart) {
  Init();
  auto check_scene = std::make_unique<Scene>(app->engine(), "ServerCheck");
  auto& fake = check_scene->Create("ServerCheck").Add<FakeServerCheck>();
  TitleManager& t = Start();
  app->engine().AdoptScene(std::move(check_scene), LoadMode::Additive);
  Seconds(0.1);
  EXPECT_EQ(t.server_check, &fake);
  EXPECT_EQ(fake.hidden, 1);
  Seconds(3.5);
  ASSERT_NE(t.title_frame, nullptr);
  EXPECT_FLOAT_EQ(t.title_frame->factor(), 1);
  t.VornPackageClose();
  EXPECT_EQ(fake.hidden, 2);
  const auto& played = app->audio().played();
  EXPECT_NE(std::find(played.begin(), played.end(), "btn_close"), played.end());
  Seconds(1.5);
  EXPECT_LT(t.title_frame->factor(), 1);  // replayed: fading in again
  Seconds(2.5);
  EXPECT_FLOAT_EQ(t.title_frame->factor(), 1);
}

// The promotion panel's other events: a panel that failed to load and the boot event run the
// reveal again; a panel that loaded, and the ads event while ads are on (the shipped settings),
// leave the title as it is (the panel is then the player's to close).
TEST_F(TitleTest, ThePanelsEventsRunTheRevealAgainOnlyWhenThePanelIsNotShown) {
  struct Case {
    const char* what;
    std::function<void(TitleManager&)> event;
    bool replays;
  };
  const std::vector<Case> cases = {
      {"load failed", [](TitleManager& t) { t.OnVornPackageLoad(false, "offline"); }, true},
      {"boot", [](TitleManager& t) { t.BootEvent(); }, true},
      {"loaded", [](TitleManager& t) { t.OnVornPackageLoad(true, "ok"); }, false},
      {"ads on", [](TitleManager& t) { t.VornAdsEvent(); }, false},
  };
  for (const Case& c : cases) {
    Init();
    TitleManager& t = Start();
    Seconds(3.5);
    ASSERT_NE(t.title_frame, nullptr);
    c.event(t);
    Seconds(1.5);
    EXPECT_EQ(t.title_frame->factor() < 1, c.replays) << c.what;
    app.reset();
    fs::remove_all(dir);
  }
}

// The shipped promotion panel: the boot event hides it; shown again, it holds the title's taps
// under its shade and its close button hides it and runs the reveal again.
TEST_F(TitleTest, ThePromotionPanelIsHiddenAtBootAndItsCloseButtonHidesIt) {
  Init();
  TitleManager& t = Start();
  ASSERT_NE(t.vornpackage, nullptr);
  ASSERT_NE(t.vornpackage->Get<VornPackageView>(), nullptr);
  Seconds(3.5);
  EXPECT_FALSE(t.vornpackage->active_self());
  t.vornpackage->SetActive(true);
  Engine& e = app->engine();
  ASSERT_NE(t.btn_start, nullptr);
  EXPECT_EQ(e.HitTest2D(e.ScreenCenterOf(*t.btn_start))->name(), "VornPackageShade");
  Object* close = e.Find("VornPackageBtnClose");
  ASSERT_NE(close, nullptr);
  const Vec2 at = e.ScreenCenterOf(*close);
  e.SetPointer(true, at);
  app->Step(1);
  e.SetPointer(false, at);
  app->Step(1);
  EXPECT_FALSE(t.vornpackage->active_self());
  Seconds(1.5);
  EXPECT_LT(t.title_frame->factor(), 1);
}

// The links file: what is wrong, and where.
TEST(AppLinksFile, ErrorsNameTheFileAndLine) {
  const fs::path d = fs::temp_directory_path() / "qm_app_links_test";
  fs::remove_all(d);
  struct Case {
    const char* text;  // null: no file
    const char* want;
  };
  const std::string deep = "policy_url: " + std::string(70, '[') + "\n";
  for (const Case& c :
       {Case{nullptr, "links.yaml: no such file"},
        Case{"# none\npolicy_url: \"http://example.org/p\"\n", "links.yaml:2: policy_url"},
        Case{"policy_url: \"https://example.org/p\"\nmail: x\n",
             "links.yaml:2: unknown key 'mail'"},
        Case{"policy_url: [a, b]\n", "links.yaml:1: policy_url must be a text"},
        Case{"policy_url: \"https://example.org\n", "links.yaml:"},
        Case{"{}\n", "policy_url is missing"},
        Case{deep.c_str(), "links.yaml:1: nesting deeper than 64"}}) {
    fs::remove_all(d);
    if (c.text) WriteText(d / kAppLinksFile, c.text);
    AppLinks links;
    Problem problem;
    EXPECT_FALSE(LoadAppLinks(d, &links, &problem)) << (c.text ? c.text : "none");
    EXPECT_NE(problem.ToString().find(c.want), std::string::npos) << problem.ToString();
  }
  WriteText(d / kAppLinksFile, "policy_url: https://example.org/privacy\n");
  AppLinks links;
  Problem problem;
  EXPECT_TRUE(LoadAppLinks(d, &links, &problem)) << problem.ToString();
  EXPECT_EQ(links.policy_url, "https://example.org/privacy");
  fs::remove_all(d);
}

}  // namespace
}  // namespace qm
