// The boot request and the app controller placed in a scene file, as the start-up scene places
// them: the fields bind, the request goes out when the scene is built, and the controller is kept.
#include <gtest/gtest.h>

#include <fstream>

#include "loader/component_registry.h"
#include "loader/content_library.h"
#include "net/app_init.h"
#include "net/main_controller.h"
#include "net/net_components.h"
#include "persistence/save_keys.h"
#include "tests/net/net_fixture.h"

namespace qm::test {
namespace {

TEST(BootSceneTest, APlacedBootRequestRunsWhenItsSceneIsBuilt) {
  NetRig rig;
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("qm_boot_scene_" + std::to_string(rig.server.port()));
  std::filesystem::create_directories(dir / "scenes");
  std::filesystem::create_directories(dir / "text" / "en");
  std::ofstream(dir / "scenes" / "Boot.yaml") << "scene: Boot\n"
                                                 "objects:\n"
                                                 "  - name: AdManager\n"
                                                 "    components:\n"
                                                 "      - type: MainController\n"
                                                 "      - type: AppInit\n"
                                                 "        fields: {retry_interval: 0.5}\n";
  ComponentRegistry registry;
  RegisterEngineComponents(registry);
  RegisterNetComponents(registry);
  ContentLibrary library(registry, dir, "en");
  Problems problems;
  ASSERT_TRUE(library.Load(problems));
  rig.engine->SetSceneBuilder([&](Engine& e, const std::string& name) {
    Problems built;
    auto scene = library.Build(e, name, built);
    for (const Problem& p : built) ADD_FAILURE() << p.ToString();
    return scene;
  });
  ASSERT_TRUE(rig.engine->LoadSceneNow("Boot"));
  Object* holder = rig.engine->Find("AdManager");
  ASSERT_NE(holder, nullptr);
  AppInit* boot = holder->Get<AppInit>();
  ASSERT_NE(boot, nullptr);
  EXPECT_FLOAT_EQ(boot->retry_interval, 0.5f);
  ASSERT_TRUE(rig.Pump([&] { return boot->isComplete; }));
  EXPECT_EQ(rig.server.RequestsTo("/app/quenmora/init.php").size(), 1u);
  EXPECT_EQ(keys::Read(rig.prefs, keys::kInstall), keys::kInstallDone);
  // The controller found in the scene is the app's one, and its object outlives the scene.
  EXPECT_EQ(MainController::Recorded(), holder->Get<MainController>());
  EXPECT_EQ(holder->parent(), &rig.engine->persistent_scene().root());
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qm::test
