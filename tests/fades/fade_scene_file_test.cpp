// The faders as scene files write them: their fields and references, the rule that their parts
// live under their own object, and the event-list methods with their arguments.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/tap_area.h"
#include "fades/camera_fade.h"
#include "fades/fade_components.h"
#include "fades/fade_manager.h"
#include "fades/fade_manager_ex.h"
#include "fades/my_fade.h"
#include "loader/component_registry.h"
#include "loader/content_library.h"
#include "tests/fades/fade_fixture.h"

namespace qm::test {
namespace {

// Each test writes a one-scene YAML library to a temporary folder, loads it through the real
// registry and ContentLibrary, and checks the reported problems and the faders that result. Build
// returns the problems as text, so an empty string means the scene was accepted, and hands a built
// scene to the engine of the FadeWorld. The folder, registry and world last for the whole test, so
// one test can build S several times, loading "Test" in between to leave the previous S. Faders
// are reached through Recorded() or by object name.
class FadeSceneFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs side by side apart, and the counter keeps tests within one
    // process apart: the first folder ends in _0, the next in _1.
    static std::atomic<int> n{0};
    dir = std::filesystem::temp_directory_path() /
          ("qm_fade_scenes_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
    // Opening an ofstream does not create folders, so both must exist before base.yaml and S.yaml
    // are written.
    std::filesystem::create_directories(dir / "scenes");
    std::filesystem::create_directories(dir / "text" / "en");
    std::ofstream(dir / "text" / "en" / "base.yaml") << "strings:\n  none: none\n";
    RegisterEngineComponents(registry);
    RegisterFadeComponents(registry);
    // This flag is static and a scene can switch it off, as isloadtext_show: OFF does below.
    // Without the reset here and in TearDown, that value would leak into later tests.
    MyFader::CameraFade::IsLoadingTextShow = true;
  }
  void TearDown() override {
    // With an error_code, remove_all reports a failed delete there instead of throwing out of
    // TearDown.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    MyFader::CameraFade::IsLoadingTextShow = true;
  }
  // Builds scene S from the objects; the problems, one a line.
  std::string Build(const std::string& objects) {
    // The temporary stream closes at the end of this statement, so the text is on disk before Load
    // reads it. A second Build overwrites the first S.yaml.
    std::ofstream(dir / "scenes" / "S.yaml") << "scene: S\nobjects:\n" + objects;
    Problems out;
    ContentLibrary lib(registry, dir, "en");
    lib.Load(out);
    auto s = lib.Build(world.engine, "S", out);
    std::string text;
    for (const auto& p : out) text += p.ToString() + "\n";
    // A scene can be built and still have problems, so the two are handled apart. With no scene,
    // the engine keeps the one it had.
    if (s) world.engine.AdoptScene(std::move(s));
    return text;
  }

  std::filesystem::path dir;
  ComponentRegistry registry;
  FadeWorld world;
};

TEST_F(FadeSceneFile, TheFadersFieldsAndPartsComeFromTheScene) {
  const std::string problems = Build(
      "  - name: Fader\n"
      "    space: ui\n"
      "    components:\n"
      "      - type: FadeManager\n"
      "        fields: {cover: Cover, nowloading_label: Loading, nowloading_dot: Dots}\n"
      "    children:\n"
      "      - {name: Cover, sprite: {name: white, color: [0, 0, 0, 0]}}\n"
      "      - {name: Loading, label: {text: Now Loading}}\n"
      "      - {name: Dots, label: {text: \"\"}}\n"
      "  - name: Ex\n"
      "    components:\n"
      "      - type: FadeManagerEx\n"
      "        fields:\n"
      "          DebugMode: true\n"
      "          debug_scenes: [Title, Stage01]\n"
      "          on_complete_fade_out: [{Marker.SetActive: false}]\n"
      "  - name: Camera\n"
      "    space: ui\n"
      "    components:\n"
      "      - type: CameraFade\n"
      "        fields: {trans_interval: 0.5, isloadtext_show: OFF, loading_text: Wait, body: "
      "Body, loading_label: Text}\n"
      "    children:\n"
      "      - name: Body\n"
      "        children:\n"
      "          - {name: Iris, sprite: {name: white, material: iris, size: [1080, 1920]}}\n"
      "          - {name: Text, active: false, label: {text: \"\"}}\n"
      "  - name: Splash\n"
      "    sprite: {name: white}\n"
      "    components:\n"
      "      - type: myFadeSprite\n"
      "        fields: {speed: 0.03, isFadeOut: true, isFinishDestroy: true}\n"
      "  - name: Marker\n");
  ASSERT_EQ(problems, "");
  auto* fm = FadeManager::Recorded();
  ASSERT_NE(fm, nullptr);
  EXPECT_EQ(fm->cover, world.engine.Find("Cover")->Get<Sprite>());
  // The YAML sets nowloading_label and never names nowloading, which is expected to stay null.
  EXPECT_EQ(fm->nowloading, nullptr);
  EXPECT_EQ(fm->nowloading_dot, world.engine.Find("Dots")->Get<Label>());
  // The scene text gives no depth, so the 50 has to come from the code that sets the object up.
  EXPECT_EQ(fm->owner().Get<UIPanel>()->depth, 50);

  auto* ex = FadeManagerEx::Recorded();
  ASSERT_NE(ex, nullptr);
  EXPECT_TRUE(ex->DebugMode);
  EXPECT_EQ(ex->debug_scenes, (std::vector<std::string>{"Title", "Stage01"}));
  // This list is not in the YAML: setting the neighbouring fields must leave its built-in value
  // alone.
  EXPECT_EQ(ex->NoInterstitialSceneNames, (std::vector<std::string>{"Title", "Ending", "Select"}));

  auto* cf = MyFader::CameraFade::Recorded();
  ASSERT_NE(cf, nullptr);
  // The scene names this object Camera, but by now it goes by CameraFade.
  EXPECT_EQ(cf->owner().name(), "CameraFade");
  EXPECT_FLOAT_EQ(cf->trans_interval, 0.5f);
  EXPECT_EQ(cf->loading_text, "Wait");
  // No field names the image; the fader is expected to pick the Iris sprite under its body.
  EXPECT_EQ(cf->fadeimage, world.engine.Find("Iris")->Get<Sprite>());
  EXPECT_FALSE(cf->IsBodyActive());  // closed when created
  EXPECT_FALSE(MyFader::CameraFade::IsLoadingTextShow);
  EXPECT_FLOAT_EQ(cf->fadeimage->GetFloat("_Range", -1), 1);

  auto* splash = world.engine.Find("Splash")->Get<myFadeSprite>();
  ASSERT_NE(splash, nullptr);
  EXPECT_FLOAT_EQ(splash->speed, 0.03f);
  // At 0.03 a frame, 33 frames remove 0.99 and the 34th passes 1, which ends the fade.
  // isFinishDestroy then removes the object, so the check goes by name and no longer touches
  // splash.
  world.Frames(34);
  EXPECT_EQ(world.engine.Find("Splash"), nullptr);

  // The faders went with their objects and parts; the scene's other objects did not.
  world.engine.LoadSceneNow("Test");
  EXPECT_NE(world.engine.Find("Cover"), nullptr);
  EXPECT_NE(world.engine.Find("Iris"), nullptr);
  EXPECT_EQ(world.engine.Find("Marker"), nullptr);
}

TEST_F(FadeSceneFile, APartOutsideTheFadersObjectIsAProblemAtItsLine) {
  const std::string problems = Build(
      "  - name: Fader\n"
      "    components:\n"
      "      - type: FadeManager\n"
      "        fields: {cover: Cover}\n"
      "  - {name: Cover, sprite: {name: white}}\n");
  EXPECT_NE(problems.find("scenes/S.yaml:6: 'cover' of FadeManager names 'Cover', which is not "
                          "under 'Fader'"),
            std::string::npos)
      << problems;
}

TEST_F(FadeSceneFile, EventListsCallTheFadersWithASceneAndSeconds) {
  struct Case {
    std::string call;
    std::string problem;  // empty: accepted
  };
  // Each call is pasted after "- " in the YAML, so the escaped quotes are part of the scene text.
  // The seconds may be left out but the scene may not; "soon" and -1 are both refused with the
  // same message.
  const std::vector<Case> cases = {
      {"FadeManagerEx.LoadScene: \"Stage05,0.5\"", ""},
      {"FadeManagerEx.LoadScene: Stage05", ""},
      {"FadeManagerEx.LoadScene: \"Stage05,soon\"", "'Scene' or 'Scene,seconds'"},
      {"FadeManagerEx.LoadScene", "needs a scene name"},
      {"FadeManager.LoadLevel: \"Title,-1\"", "'Scene' or 'Scene,seconds'"},
      {"\"Camera:CameraFade.Trans\"", ""},
      {"\"Camera:CameraFade.SetCameraActive\": maybe", "true or false"},
      {"\"Splash:myFade.InitFade\": 3", "takes no argument"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // All four faders are present in every round, so a refused call is refused for its argument
    // and not for a missing target.
    const std::string problems = Build(
        "  - name: Ex\n"
        "    components: [{type: FadeManagerEx}]\n"
        "  - name: Fm\n"
        "    components: [{type: FadeManager}]\n"
        "  - name: Camera\n"
        "    components: [{type: CameraFade}]\n"
        "  - name: Splash\n"
        "    components: [{type: myFade}]\n"
        "  - name: Go\n"
        "    button:\n"
        "      on_click:\n"
        "        - " +
        c.call + "\n");
    // An accepted call must report nothing at all, while a refused one need only contain the
    // expected words.
    if (c.problem.empty())
      EXPECT_EQ(problems, "");
    else
      EXPECT_NE(problems.find(c.problem), std::string::npos) << problems;
    world.engine.LoadSceneNow("Test");
  }
}

TEST_F(FadeSceneFile, AButtonStartsTheImmediateModeFadersSceneChange) {
  // An empty builder is enough to give the fader a Stage05 to change to.
  world.scenes["Stage05"] = [](Scene&) {};
  ASSERT_EQ(Build("  - name: Ex\n"
                  "    components: [{type: FadeManagerEx}]\n"
                  "  - name: Go\n"
                  "    button:\n"
                  "      on_click: [{FadeManagerEx.LoadScene: \"Stage05,0.25\"}]\n"),
            "");
  world.engine.Find("Go")->Get<Button>()->on_click.Invoke();
  FadeManagerEx* ex = FadeManagerEx::Recorded();
  ASSERT_NE(ex, nullptr);
  EXPECT_TRUE(ex->isFading);
  EXPECT_EQ(ex->OldScene, "S");
  // The limit of 200 frames keeps a fade that never ends from hanging the test. The condition
  // reads ex after S has been left, so it relies on the fader outliving its scene.
  world.FramesUntil([&] { return !ex->isFading; }, 200);
  EXPECT_EQ(world.engine.ActiveSceneName(), "Stage05");
}

}  // namespace
}  // namespace qm::test
