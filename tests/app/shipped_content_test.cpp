// Every scene the game ships checks clean in every language, with every component type the game
// registers.
#include <gtest/gtest.h>

#include "app/content_catalog.h"
#include "app/registrations.h"
#include "backends/headless/headless_audio.h"
#include "backends/headless/memory_prefs.h"
#include "loader/component_registry.h"
#include "loader/content_library.h"
#include "platform/files.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace qm {
namespace {

TEST(ShippedContent, EverySceneChecksCleanInEveryLanguage) {
  ComponentRegistry registry;
  RegisterAllComponents(registry);
  for (const char* lang : {"en", "ja"}) {
    ContentLibrary lib(registry, QM_CONTENT_DIR, lang);
    Problems out;
    EXPECT_TRUE(lib.Load(out)) << lang;
    ContentCatalog catalog(QM_CONTENT_DIR, out);
    EXPECT_TRUE(out.empty());
    lib.SetCatalog(&catalog);
    for (const char* scene : {"Demo", "Stage00"}) EXPECT_TRUE(lib.HasScene(scene)) << scene;
    std::string all;
    for (const Problem& p : lib.CheckAll()) all += p.ToString() + "\n";
    EXPECT_TRUE(all.empty()) << lang << ":\n" << all;
  }
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

namespace fs = std::filesystem;

// A copy of the shipped content with one reference of the shared town broken: the check names
// the town file, the line and the missing name, and the stage that includes the town is refused.
TEST(ShippedContent, ABrokenReferenceInTheTownIsReportedWithFileLineAndName) {
  const fs::path dir = fs::temp_directory_path() / ("qm_broken_town_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::copy(QM_CONTENT_DIR, dir, fs::copy_options::recursive);
  const fs::path town = dir / "shared" / "town.yaml";
  std::string text = *ReadText(town);
  const std::string from = "blocker: LocationBlocker";
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos);
  const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
  text.replace(at, from.size(), "blocker: NoSuchBlocker");
  ASSERT_TRUE(WriteText(town, text));

  ComponentRegistry registry;
  RegisterAllComponents(registry);
  ContentLibrary lib(registry, dir, "en");
  Problems out;
  lib.Load(out);
  bool found = false;
  for (const Problem& p : lib.CheckAll()) {
    if (p.file == "shared/town.yaml" && p.line == line &&
        p.message.find("NoSuchBlocker") != std::string::npos)
      found = true;
  }
  EXPECT_TRUE(found);
  HeadlessAudio audio;
  MemoryPrefs prefs;
  Engine engine(Platform{.audio = &audio, .prefs = &prefs});
  Problems build;
  EXPECT_EQ(lib.Build(engine, "Stage00", build), nullptr);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

namespace fs = std::filesystem;

// A video player whose clip is missing, or that names none, is a problem at its line in the
// content check (the catalog knows the clips under video/).
TEST(ShippedContent, AVideoClipThatIsNotThereIsReportedAtItsLine) {
  struct Case {
    const char* from;
    const char* to;
    const char* says;
  };
  for (const Case& c : {Case{"clip: opening,", "clip: lost_clip,",
                             "VideoPlayer: no video clip \"lost_clip\" (video/lost_clip.webm)"},
                        Case{"clip: opening,", "", "VideoPlayer: no clip named"}}) {
    const fs::path dir = fs::temp_directory_path() / ("qm_lost_clip_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::copy(QM_CONTENT_DIR, dir, fs::copy_options::recursive);
    const fs::path scene = dir / "scenes" / "Opening.yaml";
    std::string text = *ReadText(scene);
    const size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::string(c.from).size(), c.to);
    ASSERT_TRUE(WriteText(scene, text));

    ComponentRegistry registry;
    RegisterAllComponents(registry);
    ContentLibrary lib(registry, dir, "en");
    Problems out;
    lib.Load(out);
    ContentCatalog catalog(dir, out);
    lib.SetCatalog(&catalog);
    std::string all;
    int found = 0;
    for (const Problem& p : lib.CheckAll()) {
      all += p.ToString() + "\n";
      if (p.file == "scenes/Opening.yaml" && p.line > 0 &&
          p.message.find(c.says) != std::string::npos)
        ++found;
    }
    EXPECT_EQ(found, 1) << c.to << ":\n" << all;
    fs::remove_all(dir);
  }
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

namespace fs = std::filesystem;

// A sound the bank leaves out (a frequency out of range) is a problem of the content check, at
// its file and line, not a sound that silently never plays.
TEST(ShippedContent, ASoundOutOfRangeIsAProblemAtItsLine) {
  const fs::path dir = fs::temp_directory_path() / ("qm_bad_sound_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "sounds");
  ASSERT_TRUE(WriteText(dir / "sounds" / "se.yaml",
                        "package: se\nsounds:\n  ok:\n    layers:\n"
                        "      - {wave: sine, freq: 440, length: 0.1}\n"
                        "  loud:\n    layers:\n      - {wave: sine, freq: 1e300, length: 0.1}\n"));
  Problems out;
  ContentCatalog catalog(dir, out);
  EXPECT_TRUE(catalog.Has(NameKind::Sound, "ok"));
  EXPECT_FALSE(catalog.Has(NameKind::Sound, "loud"));
  std::string all;
  int found = 0;
  for (const Problem& p : out) {
    all += p.ToString() + "\n";
    if (p.file.ends_with("se.yaml") && p.line == 8) ++found;
  }
  EXPECT_EQ(found, 1) << all;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qm
