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
  for (const Case& c : cases) {
    test::EngineFixture f;
    f.engine.SetSceneBuilder([&c](Engine& e, const std::string& name) -> std::unique_ptr<Scene> {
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
    EXPECT_EQ(copy.status(), c.status) << c.asked;
    EXPECT_EQ(load.failed(), !c.builds) << c.asked;
    EXPECT_EQ(load.error(), c.error) << c.asked;
    EXPECT_EQ(f.engine.ActiveSceneName(), c.active_after) << c.asked;
  }
}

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

}  // namespace
}  // namespace qm
