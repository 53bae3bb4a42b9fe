// Scene loads as their requester sees them: pending until the end of the frame, then loaded, or
// failed with the reason while the current scene stays.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/engine.h"
#include "tests/engine/test_scene.h"

namespace qm {
namespace {

TEST(SceneLoad, PendingUntilTheEndOfTheFrameThenLoadedOrFailedWithTheReason) {
  struct Case {
    const char* asked;
    bool builds;
    SceneLoad::Status status;
    const char* active_after;
    const char* error;
  };
  const Case cases[] = {
      {"Stage01", true, SceneLoad::Status::Loaded, "Stage01", ""},
      {"Title", false, SceneLoad::Status::Failed, "Test", "could not be built"},
  };
  // A new engine for each case, so the scene left by one load cannot pass for the starting scene
  // of the next.
  for (const Case& c : cases) {
    test::EngineFixture f;
    f.engine.SetSceneBuilder([&c](Engine& e, const std::string& name) -> std::unique_ptr<Scene> {
      // A null scene is how a builder reports failure; the engine turns it into the Failed status
      // and the error text.
      if (!c.builds) return nullptr;
      return std::make_unique<Scene>(e, name);
    });
    const SceneLoad load = f.engine.LoadScene(c.asked);
    const SceneLoad copy = load;  // copies share the answer
    EXPECT_TRUE(load.requested()) << c.asked;
    EXPECT_TRUE(load.pending()) << c.asked;
    EXPECT_EQ(load.scene(), c.asked);
    EXPECT_EQ(f.engine.ActiveSceneName(), "Test") << c.asked;
    f.Frames(1);
    // Read through the copy made before the frame ran, which shows that the answer reaches copies
    // already handed out.
    EXPECT_EQ(copy.status(), c.status) << c.asked;
    EXPECT_EQ(load.failed(), !c.builds) << c.asked;
    EXPECT_EQ(load.error(), c.error) << c.asked;
    EXPECT_EQ(f.engine.ActiveSceneName(), c.active_after) << c.asked;
  }
}

// The builder knows only Stage00, so the first request fails and the second succeeds within one
// frame. The failure must neither stop the later load nor overwrite its answer. A default
// SceneLoad, tied to no request, reports NotRequested rather than pending or failed.
TEST(SceneLoad, EveryLoadOfOneFrameGetsItsOwnAnswer) {
  test::EngineFixture f;
  f.engine.SetSceneBuilder([](Engine& e, const std::string& name) -> std::unique_ptr<Scene> {
    return name == "Stage00" ? std::make_unique<Scene>(e, name) : nullptr;
  });
  const SceneLoad missing = f.engine.LoadScene("Select");
  const SceneLoad found = f.engine.LoadScene("Stage00");
  f.Frames(1);
  EXPECT_TRUE(missing.failed());
  EXPECT_EQ(found.status(), SceneLoad::Status::Loaded);
  EXPECT_EQ(f.engine.ActiveSceneName(), "Stage00");
  EXPECT_FALSE(SceneLoad().requested());
  EXPECT_EQ(SceneLoad().status(), SceneLoad::Status::NotRequested);
}

// A component that notes the active scene's name when it wakes.
struct NotesActiveScene : Component {
  std::string seen;
  std::string_view TypeName() const override { return "NotesActiveScene"; }
  // The name is taken during waking because a check after the frame could not tell whether the
  // scene became active before or after its components woke.
  void Awake() override { seen = engine().ActiveSceneName(); }
};

TEST(SceneLoad, TheActiveSceneFollowsTheLoadMode) {
  struct Case {
    LoadMode mode;
    const char* active_after;    // once "Added" is loaded beside "Test"
    const char* seen_on_waking;  // what Added's components see as they wake
    const char* found_first;     // which scene's "Shared" Engine::Find gives
    float camera;                // the ortho size of the camera that draws
  };
  // Only Additive leaves Test in charge, so the name, the lookup and the camera size of 9.6 all
  // stay with Test. The other two modes give Added and its size of 5, and they do so before its
  // components wake.
  const Case cases[] = {
      {LoadMode::Additive, "Test", "Test", "Test", 9.6f},
      {LoadMode::AdditiveActive, "Added", "Added", "Added", 5},
      {LoadMode::Single, "Added", "Added", "Added", 5},
  };
  for (const Case& c : cases) {
    test::EngineFixture f;
    // Both scenes hold an object of this name, so the scene of the one that Find returns tells
    // which was searched first.
    f.Make("Shared");
    // Set by the builder, which runs during the frame and not here. It points into the new scene,
    // which the engine owns, and stays null if the builder never ran.
    NotesActiveScene* notes = nullptr;
    f.engine.SetSceneBuilder([&](Engine& e, const std::string& name) {
      auto s = std::make_unique<Scene>(e, name);
      s->main_camera.ortho_size = 5;
      s->Create("Shared");
      notes = &s->Create("Notes").Add<NotesActiveScene>();
      return s;
    });
    f.engine.LoadScene("Added", c.mode);
    f.Frames(1);
    const int mode = static_cast<int>(c.mode);
    EXPECT_EQ(f.engine.ActiveSceneName(), c.active_after) << mode;
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->seen, c.seen_on_waking) << mode;
    EXPECT_EQ(f.engine.Find("Shared")->scene()->name(), c.found_first) << mode;
    EXPECT_FLOAT_EQ(f.engine.main_camera().ortho_size, c.camera) << mode;
  }
}

TEST(SceneLoad, AnUnloadedActiveSceneHandsBackToTheFirstAndASingleLoadStartsAfresh) {
  test::EngineFixture f;
  f.engine.SetSceneBuilder(
      [](Engine& e, const std::string& name) { return std::make_unique<Scene>(e, name); });
  f.engine.LoadScene("Added", LoadMode::AdditiveActive);
  f.engine.LoadScene("Beside", LoadMode::Additive);
  f.Frames(1);
  // Scenes are kept in load order: Test at 0, Added at 1 and Beside at 2. The indices used below
  // rely on this.
  ASSERT_EQ(f.engine.scenes().size(), 3u);
  EXPECT_EQ(f.engine.ActiveSceneName(), "Added");

  // Made active by hand, and back; a scene that is not loaded here is refused.
  EXPECT_TRUE(f.engine.SetActiveScene(*f.engine.scenes()[2]));
  EXPECT_EQ(f.engine.ActiveSceneName(), "Beside");
  EXPECT_TRUE(f.engine.SetActiveScene(*f.engine.scenes()[1]));
  // Built on the same engine but never handed to it, so sharing the engine is not enough to be
  // made active.
  Scene stranger(f.engine, "Stranger");
  EXPECT_FALSE(f.engine.SetActiveScene(stranger));
  EXPECT_EQ(f.engine.ActiveSceneName(), "Added");

  // Added is the active scene here. Once it is gone, the role goes to Test, the first in the list,
  // and not to Beside, which was active most recently before it.
  ASSERT_TRUE(f.engine.UnloadScene(*f.engine.scenes()[1]));
  f.Frames(1);
  EXPECT_EQ(f.engine.ActiveSceneName(), "Test");

  f.engine.LoadScene("Added", LoadMode::AdditiveActive);
  f.Frames(1);
  EXPECT_EQ(f.engine.ActiveSceneName(), "Added");
  f.engine.LoadScene("Next");  // replaces all three
  f.Frames(1);
  ASSERT_EQ(f.engine.scenes().size(), 1u);
  EXPECT_EQ(f.engine.ActiveSceneName(), "Next");
}

}  // namespace
}  // namespace qm
