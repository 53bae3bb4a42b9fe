// The sliding puzzle's rules: which tiles slide, what a slide does to the board and the count,
// the seeded start shuffle (solvable, never solved, the same for the same seed), when the board
// counts as solved, and which best count is kept.
#include "flow/slide_puzzle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "tests/flow/slide_solver.h"

namespace qm {
namespace {

using Cells = SlidePuzzle::Cells;

// The board from the solved one after `tiles` were slid, each slide required to work.
SlidePuzzle After(std::initializer_list<int> tiles) {
  SlidePuzzle p;
  for (int t : tiles) EXPECT_TRUE(p.Slide(t)) << "tile " << t;
  return p;
}

TEST(SlidePuzzle, OnlyATileBesideTheGapSlides) {
  struct Case {
    const char* board;
    std::initializer_list<int> before;  // slides from the solved board
    int tile;
    bool slides;
  };
  // Solved, the gap is the bottom-right cell: 6 lies above it and 8 left of it. With 6 and 5
  // slid, the gap is the centre cell: 2, 4, 5 and 8 lie beside it, the corners do not.
  const Case cases[] = {
      {"solved", {}, 6, true},      {"solved", {}, 8, true},      {"solved", {}, 5, false},
      {"solved", {}, 1, false},     {"solved", {}, 7, false},     {"solved", {}, 0, false},
      {"solved", {}, 9, false},     {"solved", {}, -1, false},    {"centre", {6, 5}, 2, true},
      {"centre", {6, 5}, 4, true},  {"centre", {6, 5}, 5, true},  {"centre", {6, 5}, 8, true},
      {"centre", {6, 5}, 1, false}, {"centre", {6, 5}, 3, false}, {"centre", {6, 5}, 6, false},
      {"centre", {6, 5}, 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.board) + ", tile " + std::to_string(c.tile));
    SlidePuzzle p = After(c.before);
    const Cells before = p.cells();
    const int gap = p.gap_cell();
    const int cell = p.CellOf(c.tile);
    const int moves = p.moves();
    EXPECT_EQ(p.CanSlide(c.tile), c.slides);
    EXPECT_EQ(p.Slide(c.tile), c.slides);
    if (c.slides) {
      // The tile and the gap change places; nothing else moves.
      Cells expected = before;
      std::swap(expected[gap], expected[cell]);
      EXPECT_EQ(p.cells(), expected);
      EXPECT_EQ(p.gap_cell(), cell);
      EXPECT_EQ(p.moves(), moves + 1);
    } else {
      EXPECT_EQ(p.cells(), before);
      EXPECT_EQ(p.gap_cell(), gap);
      EXPECT_EQ(p.moves(), moves);
    }
  }
}

TEST(SlidePuzzle, TheBoardIsSolvedOnlyWithEveryTileHome) {
  SlidePuzzle p;
  EXPECT_TRUE(p.solved());
  EXPECT_EQ(p.TileAt(0), 1);
  EXPECT_EQ(p.TileAt(8), SlidePuzzle::kGap);
  ASSERT_TRUE(p.Slide(8));
  EXPECT_FALSE(p.solved());
  ASSERT_TRUE(p.Slide(8));
  EXPECT_TRUE(p.solved());
  EXPECT_EQ(p.moves(), 2);
  // Round the bottom-right square and back: solved again only at the very end.
  for (int t : {6, 5, 8, 6, 5, 8}) {
    ASSERT_TRUE(p.Slide(t));
    EXPECT_FALSE(p.solved()) << "after tile " << t;
  }
  for (int t : {8, 5, 6, 8, 5}) {
    ASSERT_TRUE(p.Slide(t));
    EXPECT_FALSE(p.solved()) << "after tile " << t;
  }
  ASSERT_TRUE(p.Slide(6));
  EXPECT_TRUE(p.solved());
}

TEST(SlidePuzzle, EveryShuffleIsAPermutationThatCanBeSolvedAndIsNotSolved) {
  std::set<Cells> starts;
  for (uint32_t seed = 0; seed < 2000; ++seed) {
    SlidePuzzle p;
    p.Slide(8);  // a shuffle starts from the solved board whatever came before
    p.Shuffle(seed, 40);
    SCOPED_TRACE("seed " + std::to_string(seed));
    Cells sorted = p.cells();
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (Cells{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(p.cells()[p.gap_cell()], SlidePuzzle::kGap);
    EXPECT_FALSE(p.solved());
    EXPECT_TRUE(SlidePuzzle::Solvable(p.cells()));
    EXPECT_EQ(p.moves(), 0);
    starts.insert(p.cells());
  }
  // The seed matters: two thousand seeds give many different starts.
  EXPECT_GT(starts.size(), 1000u);
}

TEST(SlidePuzzle, ShortShufflesStillLeaveTheBoardUnsolved) {
  for (int steps : {0, 1, 2, 3})
    for (uint32_t seed = 0; seed < 50; ++seed) {
      SlidePuzzle p;
      p.Shuffle(seed, steps);
      EXPECT_FALSE(p.solved()) << steps << " steps, seed " << seed;
      EXPECT_TRUE(SlidePuzzle::Solvable(p.cells()));
    }
}

TEST(SlidePuzzle, TheSameSeedGivesTheSameStart) {
  SlidePuzzle a, b;
  a.Shuffle(12345, 40);
  b.Shuffle(12345, 40);
  EXPECT_EQ(a.cells(), b.cells());
  // The walkthrough of the bonus scene plays from this start.
  SlidePuzzle w;
  w.Shuffle(7, 40);
  EXPECT_EQ(w.cells(), (Cells{8, 4, 5, 6, 0, 1, 3, 7, 2}));
}

TEST(SlidePuzzle, ShuffledBoardsAreSolvedBySlidesAlone) {
  for (uint32_t seed : {1u, 7u, 42u, 99u}) {
    SlidePuzzle p;
    p.Shuffle(seed, 40);
    const auto solution = testing::ShortestSolution(p);
    ASSERT_TRUE(solution) << "seed " << seed;
    for (size_t i = 0; i < solution->size(); ++i) {
      EXPECT_FALSE(p.solved()) << "seed " << seed << " before slide " << i;
      ASSERT_TRUE(p.Slide((*solution)[i]));
    }
    EXPECT_TRUE(p.solved()) << "seed " << seed;
    EXPECT_EQ(p.moves(), static_cast<int>(solution->size()));
  }
}

TEST(SlidePuzzle, SolvableTellsReachableBoardsFromTheOthers) {
  struct Case {
    Cells cells;
    bool solvable;
  };
  const Case cases[] = {
      {{1, 2, 3, 4, 5, 6, 7, 8, 0}, true},   // solved
      {{1, 2, 3, 4, 5, 6, 7, 0, 8}, true},   // one slide away
      {{1, 2, 3, 4, 0, 5, 7, 8, 6}, true},   // two slides away
      {{2, 1, 3, 4, 5, 6, 7, 8, 0}, false},  // two tiles swapped
      {{1, 2, 3, 4, 5, 6, 8, 7, 0}, false},
      {{1, 2, 3, 4, 5, 6, 7, 0, 0}, false},  // a tile twice, one missing
      {{1, 2, 3, 4, 5, 6, 7, 8, 9}, false},  // no gap
  };
  for (const Case& c : cases)
    EXPECT_EQ(SlidePuzzle::Solvable(c.cells), c.solvable) << testing::Encode(c.cells);
}

TEST(SlidePuzzle, TheBestCountIsKeptOnlyWhenASolveIsBetter) {
  struct Case {
    int previous;
    int moves;
    int best;
  };
  const Case cases[] = {
      {0, 24, 24},   // the first solve
      {-1, 5, 5},    // nothing usable stored
      {30, 24, 24},  // fewer moves
      {24, 24, 24},  // as many
      {10, 24, 10},  // more moves: the old best stays
  };
  for (const Case& c : cases)
    EXPECT_EQ(BestAfter(c.previous, c.moves), c.best) << c.previous << " then " << c.moves;
}

}  // namespace
}  // namespace qm
