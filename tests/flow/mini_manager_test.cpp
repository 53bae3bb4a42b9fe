// The bonus scene as shipped, on a headless engine: taps that do not slide change nothing, a
// solve shows the ninth part, the cheer and the play-again button and keeps the better best
// count, and playing again puts a new, unsolved start on the board with the tiles on their cells.
#include "flow/mini_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/registrations.h"
#include "backends/headless/headless_audio.h"
#include "backends/headless/memory_prefs.h"
#include "engine/engine.h"
#include "engine/graphics.h"
#include "loader/component_registry.h"
#include "loader/content_library.h"
#include "persistence/save_keys.h"
#include "tests/flow/slide_solver.h"

namespace qm {
namespace {

// The shipped Mini scene built and started with a fixed seed, and, if `best` is above 0, a best
// count already in the save.
struct ShippedMini {
  ComponentRegistry registry;
  HeadlessAudio audio;
  MemoryPrefs prefs;
  Engine engine{Platform{.audio = &audio, .prefs = &prefs}};
  std::unique_ptr<ContentLibrary> lib;
  MiniManager* mini = nullptr;

  explicit ShippedMini(int best = 0, int seed = 7) {
    prefs.SetInt(keys::kMiniSeed.name, seed);
    if (best > 0) keys::Write(prefs, keys::kMiniBest, best);
    RegisterAllComponents(registry);
    lib = std::make_unique<ContentLibrary>(registry, QM_CONTENT_DIR, "en");
    Problems out;
    lib->Load(out);
    auto s = lib->Build(engine, "Mini", out);
    EXPECT_TRUE(s) << (out.empty() ? "" : out[0].ToString());
    if (!s) return;
    engine.AdoptScene(std::move(s));
    mini = dynamic_cast<MiniManager*>(GameManager::Current());
    Seconds(2);
    audio.TakePlayed();
  }
  void Seconds(double t) {
    for (int i = 0; i < static_cast<int>(t * 60); ++i) engine.Step(1.0 / 60);
  }
  Object& Named(const char* name) {
    Object* o = engine.Find(name);
    EXPECT_TRUE(o) << name;
    return *o;
  }
  std::string LabelText(const char* name) { return Named(name).Get<Label>()->PlainText(); }
  // Solves the board by its shortest solution, tapping as the player does.
  void Solve() {
    const auto solution = testing::ShortestSolution(mini->puzzle());
    ASSERT_TRUE(solution);
    for (int tile : *solution) {
      mini->TapTile(tile);
      Seconds(0.2);
    }
    Seconds(4);
  }
};

TEST(MiniScene, ATileAwayFromTheGapStaysAndIsNotCounted) {
  ShippedMini m;
  ASSERT_TRUE(m.mini);
  const SlidePuzzle::Cells start = m.mini->puzzle().cells();
  // The start of seed 7 has the gap in the centre: the corners cannot slide.
  for (int cell : {0, 2, 6, 8}) m.mini->TapTile(m.mini->puzzle().TileAt(cell));
  m.Seconds(0.5);
  EXPECT_EQ(m.mini->puzzle().cells(), start);
  EXPECT_EQ(m.LabelText("MovesNum"), "0");
  EXPECT_TRUE(m.audio.TakePlayed().empty());
  // A tile beside it slides, with its sound, and is counted.
  m.mini->TapTile(m.mini->puzzle().TileAt(1));
  EXPECT_EQ(m.audio.TakePlayed(), std::vector<std::string>{"put_02"});
  EXPECT_EQ(m.LabelText("MovesNum"), "1");
  EXPECT_FALSE(m.Named("Tile9").active_self());
}

TEST(MiniScene, ASolveKeepsTheBetterBestCountAndCheersForANewOne) {
  struct Case {
    int stored;         // best count in the save before, 0 for none
    int kept;           // best count in the save after (the solve takes 24 moves)
    const char* cheer;  // the start of the line the cheer types
  };
  const Case cases[] = {
      {0, 24, "That's our best yet!"},
      {30, 24, "That's our best yet!"},
      {24, 24, "We did it!"},
      {10, 10, "We did it!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("stored " + std::to_string(c.stored));
    ShippedMini m(c.stored);
    ASSERT_TRUE(m.mini);
    m.Solve();
    EXPECT_TRUE(m.mini->puzzle().solved());
    EXPECT_EQ(m.mini->puzzle().moves(), 24);
    EXPECT_EQ(keys::Read(m.prefs, keys::kMiniBest), c.kept);
    EXPECT_EQ(m.LabelText("BestNum"), std::to_string(c.kept));
    EXPECT_EQ(m.LabelText("MessageLabel").rfind(c.cheer, 0), 0u) << m.LabelText("MessageLabel");
    EXPECT_TRUE(m.Named("Tile9").ActiveInHierarchy());
    EXPECT_TRUE(m.Named("CheerPanel").ActiveInHierarchy());
    EXPECT_TRUE(m.Named("BtnAgain").ActiveInHierarchy());
    const auto played = m.audio.TakePlayed();
    for (const char* s : {"set_01", "stage_clear"})
      EXPECT_NE(std::find(played.begin(), played.end(), s), played.end()) << s;
    // The ninth part sits in the last cell; a tap on the whole picture moves nothing.
    EXPECT_NEAR(m.Named("Tile9").local_position.x, 280, 1e-3);
    EXPECT_NEAR(m.Named("Tile9").local_position.y, -280, 1e-3);
    const SlidePuzzle::Cells solved = m.mini->puzzle().cells();
    m.mini->TapTile(6);
    EXPECT_EQ(m.mini->puzzle().cells(), solved);
  }
}

TEST(MiniScene, PlayingAgainDealsTheNextSeedsStartWithTheTilesOnTheirCells) {
  ShippedMini m;
  ASSERT_TRUE(m.mini);
  // Not before the puzzle is solved.
  m.mini->BtnPlayAgain();
  EXPECT_EQ(m.mini->current_seed(), 7u);
  m.Solve();
  m.mini->BtnPlayAgain();
  m.Seconds(1);
  EXPECT_EQ(m.mini->current_seed(), 8u);
  SlidePuzzle expected;
  expected.Shuffle(8, 40);
  EXPECT_EQ(m.mini->puzzle().cells(), expected.cells());
  EXPECT_EQ(m.mini->puzzle().moves(), 0);
  EXPECT_EQ(m.LabelText("MovesNum"), "0");
  EXPECT_EQ(m.LabelText("BestNum"), "24");
  for (const char* hidden : {"Tile9", "CheerPanel", "BtnAgain"})
    EXPECT_FALSE(m.Named(hidden).ActiveInHierarchy()) << hidden;
  for (int cell = 0; cell < SlidePuzzle::kCells; ++cell) {
    const int tile = m.mini->puzzle().TileAt(cell);
    if (tile == SlidePuzzle::kGap) continue;
    const std::string name = "Tile" + std::to_string(tile);
    const Vec3 at = m.Named(name.c_str()).local_position;
    EXPECT_NEAR(at.x, (cell % 3 - 1) * 280.0f, 1e-3) << name;
    EXPECT_NEAR(at.y, (1 - cell / 3) * 280.0f, 1e-3) << name;
  }
}

}  // namespace
}  // namespace qm
