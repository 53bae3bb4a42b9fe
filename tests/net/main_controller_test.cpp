// The app controller and the constant table: configuration read from the service configuration,
// the one instance kept across scenes, the resource bundle loaded once (an unreadable one is an
// error, not a success), the sound shortcuts through the sound manager and as button handlers.
#include "net/main_controller.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "backends/headless/headless_audio.h"
#include "backends/headless/headless_services.h"
#include "backends/headless/memory_prefs.h"
#include "core/core_components.h"
#include "engine/engine.h"
#include "engine/scene.h"
#include "loader/component_registry.h"
#include "net/app_init.h"
#include "net/constans.h"
#include "net/net_components.h"
#include "sound/sound_manager.h"
#include "tests/support/log_capture.h"

namespace qm {
namespace {

ServiceConfig Configured() {
  ServiceConfig c;
  c.app_host = "app.example:8443";
  c.content_host = "content.example";
  c.fallback_host = "fallback.example";
  c.bundle = "com.example.quenmora";
  c.and_aid = "12345";
  c.ios_aid = "54321";
  c.android_units.banner = "0123456789abcdef";
  c.line_url = "https://line.example/maker";
  return c;
}

// The engine is given the addresses of the four backends. Members are destroyed in reverse order,
// so declaring the engine after the backends makes it go first, while they still exist. `scene` is
// a plain pointer to a scene the engine owns.
struct Rig {
  HeadlessAudio audio;
  MemoryPrefs prefs;
  ServiceConfig config = Configured();
  // The bundle is looked up under the third root, so the first two can name folders that do not
  // exist.
  DiskFiles files{"/nonexistent", "/nonexistent", QM_CONTENT_DIR};
  std::unique_ptr<Engine> engine;
  Scene* scene = nullptr;
  Rig() {
    engine = std::make_unique<Engine>(
        Platform{.audio = &audio, .prefs = &prefs, .files = &files, .services = &config});
    scene = &engine->AdoptScene(std::make_unique<Scene>(*engine, "Boot"));
  }
};

TEST(ConstansTest, ConfiguredValuesAndServerRoots) {
  const ServiceConfig c = Configured();
  EXPECT_EQ(Constans::バンドル名(&c), "com.example.quenmora");
  EXPECT_EQ(Constans::and_aid(&c), "12345");
  EXPECT_EQ(Constans::ios_aid(&c), "54321");
  EXPECT_EQ(Constans::baseurl(&c), "https://content.example/");
  EXPECT_EQ(Constans::subbaseurl(&c), "https://fallback.example/");
  EXPECT_EQ(Constans::InstallCheck(&c), "https://content.example/api/escape/installcheck.php");
  EXPECT_EQ(Constans::PolicyURL(&c),
            "https://content.example/api/template/escape/privacypolicy.html");
  for (const std::string& unset : {Constans::baseurl(nullptr), Constans::InstallCheck(nullptr),
                                   Constans::バンドル名(nullptr), Constans::PolicyURL(nullptr)})
    EXPECT_EQ(unset, "");
  EXPECT_EQ(Constans::アプリ名, "クエンモラ");
  EXPECT_EQ(Constans::RegistryURL, "api/escape/appli_log.php");
}

TEST(MainControllerTest, ReadsTheConfigurationAndStaysAcrossScenes) {
  Rig rig;
  MainController& main = MainController::Instance(*rig.engine);
  EXPECT_EQ(main.DOMAIN, "app.example:8443");
  EXPECT_EQ(main.BUNDLE, "com.example.quenmora");
  EXPECT_EQ(main.BANNER_UNIT_ANDROID, "0123456789abcdef");
  EXPECT_EQ(main.LINE_URL, "https://line.example/maker");
  EXPECT_EQ(main.PRIVASY_URL, "https://content.example/api/template/escape/privacypolicy.html");
  EXPECT_FALSE(main.APPLY_CHECK);
  // The reference taken before the scene change is compared by address below, so a new controller
  // filled with the same values would not pass.
  rig.engine->AdoptScene(std::make_unique<Scene>(*rig.engine, "Next"));
  rig.engine->Step(1.0 / 60);
  EXPECT_EQ(&MainController::Instance(*rig.engine), &main);
}

TEST(MainControllerTest, ASecondControllerRemovesItsOwnObject) {
  Rig rig;
  MainController& first = MainController::Instance(*rig.engine);
  Object& extra = rig.scene->Create("Extra");
  // Awake is called by hand, so the duplicate is dealt with at once and no engine step is needed
  // before the checks.
  extra.Add<MainController>().Awake();
  // The whole object is marked destroyed, not just the component, and the recorded instance stays
  // the first one.
  EXPECT_TRUE(extra.destroyed());
  EXPECT_EQ(MainController::Recorded(), &first);
}

TEST(MainControllerTest, LoadsTheResourceBundleOnce) {
  Rig rig;
  test::LogCapture log(true);
  MainController& main = MainController::Instance(*rig.engine);
  EXPECT_FALSE(main.assetBundleComplete);
  MainController::loadResource(*rig.engine);
  EXPECT_TRUE(main.assetBundleComplete);
  ASSERT_TRUE(main.myresources.has_value());
  EXPECT_NE(main.myresources->find("myresources"), std::string::npos);
  // The completion flag is true after one load or two, so it cannot show a repeat. The count of
  // the log message can: a second load would make it 2.
  MainController::loadResource(*rig.engine);
  EXPECT_EQ(std::count(log.lines().begin(), log.lines().end(), "log: アセットバンドル読み込んだ"),
            1);
}

TEST(MainControllerTest, AnUnreadableBundleIsAnErrorAndNotComplete) {
  Rig rig;
  // The roots are replaced inside the same DiskFiles object. The engine was given its address, so
  // it sees the change without being rebuilt, but this must come before loadResource.
  rig.files = DiskFiles{"/nonexistent", "/nonexistent", "/nonexistent/data"};
  test::LogCapture log;
  MainController& main = MainController::Instance(*rig.engine);
  MainController::loadResource(*rig.engine);
  EXPECT_FALSE(main.assetBundleComplete);
  EXPECT_FALSE(main.myresources.has_value());
  // Fatal on purpose: the next check indexes the first line, which must exist.
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0],
            "error: /nonexistent/data/myresources: the resource bundle cannot be read");
}

TEST(MainControllerTest, SoundShortcutsRequestTheirEffects) {
  struct Case {
    void (*play)(Engine&);
    const char* effect;
  };
  for (const Case& c : {Case{&MainController::PlaySE_mokuzai_btn, "hako_open2"},
                        Case{&MainController::PlaySE_mokuzai_open, "hako_open"},
                        Case{&MainController::PlaySE_panel_btn, "pura_btn"},
                        Case{&MainController::PlaySE_tetu_btn, "pura_btn"},
                        Case{&MainController::PlaySE_UI_btn, "serif_tap"},
                        Case{&MainController::PlaySE_UI_keybord, "keyboard1"},
                        Case{&MainController::PlaySE_UI_faild, "stage10_err"}}) {
    // A new rig for each case gives an empty queue. The whole queue is compared, so a leftover or
    // doubled request would fail. The engine is not stepped in between, so the request is still
    // waiting there.
    Rig rig;
    c.play(*rig.engine);
    EXPECT_EQ(SoundManager::Instance(*rig.engine).seRequestQueue(),
              std::deque<std::string>{c.effect})
        << c.effect;
  }
}

TEST(MainControllerTest, TheShortcutsAreButtonHandlersAndTheComponentsAreRegistered) {
  ComponentRegistry registry;
  RegisterCoreComponents(registry);
  RegisterNetComponents(registry);
  for (const char* type :
       {"AppInit", "MainController", "DataTransmission", "AppliDataTransmission"})
    EXPECT_NE(registry.Find(type), nullptr) << type;
  const ComponentType* buttons = registry.Find("BtnManager");
  // Fatal, because the pointer is dereferenced below.
  ASSERT_NE(buttons, nullptr);
  Rig rig;
  Object& o = rig.scene->Create("Buttons");
  Component& handler = o.Add<AppInit>();  // any component of the scene reaches its engine
  // The handler is looked up by name and gets a component instead of an engine. The request must
  // land in the same queue as a direct call to the shortcut.
  buttons->methods.at("PlaySE_UI_keybord")(handler, "");
  EXPECT_EQ(SoundManager::Instance(*rig.engine).seRequestQueue(),
            std::deque<std::string>{"keyboard1"});
}

}  // namespace
}  // namespace qm
