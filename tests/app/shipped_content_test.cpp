// Every scene the game ships checks clean in every language, with every component type the game
// registers.
#include <gtest/gtest.h>

#include "app/registrations.h"
#include "loader/component_registry.h"
#include "loader/content_library.h"

namespace qm {
namespace {

TEST(ShippedContent, EverySceneChecksCleanInEveryLanguage) {
  ComponentRegistry registry;
  RegisterAllComponents(registry);
  for (const char* lang : {"en", "ja"}) {
    ContentLibrary lib(registry, QM_CONTENT_DIR, lang);
    Problems out;
    EXPECT_TRUE(lib.Load(out)) << lang;
    for (const char* scene : {"Demo", "Stage00"}) EXPECT_TRUE(lib.HasScene(scene)) << scene;
    std::string all;
    for (const Problem& p : lib.CheckAll()) all += p.ToString() + "\n";
    EXPECT_TRUE(all.empty()) << lang << ":\n" << all;
  }
}

}  // namespace
}  // namespace qm
