#include "engine/grid_layout.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/engine/test_scene.h"

namespace qm {
namespace {

class GridLayoutTest : public ::testing::Test, public test::EngineFixture {
 protected:
  // A frame of `n` children, each parked somewhere the grid must move it from.
  GridLayout& Frame(int n) {
    Object& f = Make("Frame", Space::UI);
    for (int i = 0; i < n; ++i)
      f.CreateChild("Cell" + std::to_string(i)).local_position = {7, 7, 3};
    return f.Add<GridLayout>();
  }
  static Vec3 At(GridLayout& g, size_t i) { return g.owner().Child(i)->local_position; }
};

// Cells are filled row by row from the top left, each child at its cell's centre; a zero cell
// size shares the frame out; the z coordinate is the child's own.
TEST_F(GridLayoutTest, PlacesChildrenRowByRowFromTheTopLeft) {
  struct Case {
    const char* what;
    Vec2 size;
    float cell_height, cell_width;
    int columns, children;
    std::vector<Vec2> want;
  };
  const std::vector<Case> cases = {
      {"a column of eight, cells of an eighth",
       {600, 800},
       100,
       0,
       1,
       8,
       {{0, 350}, {0, 250}, {0, 150}, {0, 50}, {0, -50}, {0, -150}, {0, -250}, {0, -350}}},
      {"a column, the height shared out", {400, 300}, 0, 0, 1, 3, {{0, 100}, {0, 0}, {0, -100}}},
      {"two columns, the last row half full",
       {400, 600},
       0,
       0,
       2,
       3,
       {{-100, 150}, {100, 150}, {-100, -150}}},
      {"fixed cells smaller than the frame",
       {400, 400},
       50,
       100,
       2,
       4,
       {{-150, 175}, {-50, 175}, {-150, 125}, {-50, 125}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GridLayout& g = Frame(c.children);
    g.size = c.size;
    g.cell_height = c.cell_height;
    g.cell_width = c.cell_width;
    g.columns = c.columns;
    g.Reposition();
    for (size_t i = 0; i < c.want.size(); ++i) {
      EXPECT_FLOAT_EQ(At(g, i).x, c.want[i].x) << "child " << i;
      EXPECT_FLOAT_EQ(At(g, i).y, c.want[i].y) << "child " << i;
      EXPECT_FLOAT_EQ(At(g, i).z, 3) << "child " << i;
    }
  }
}

// A disabled grid leaves its children where they are, frame after frame; once enabled it lays
// them out on the next frame and keeps them there as they are shown and hidden (a hidden child
// takes no cell, and keeps its place).
TEST_F(GridLayoutTest, LaysOutEveryFrameOnlyWhileEnabledAndSkipsHiddenChildren) {
  GridLayout& g = Frame(3);
  g.size = {100, 300};
  Frames(3);
  EXPECT_FLOAT_EQ(At(g, 0).y, 7);
  EXPECT_FLOAT_EQ(At(g, 2).y, 7);

  g.enabled = true;
  Frames(1);
  EXPECT_FLOAT_EQ(At(g, 0).y, 100);
  EXPECT_FLOAT_EQ(At(g, 1).y, 0);
  EXPECT_FLOAT_EQ(At(g, 2).y, -100);

  g.owner().Child(1)->SetActive(false);
  Frames(1);
  EXPECT_FLOAT_EQ(At(g, 0).y, 75);
  EXPECT_FLOAT_EQ(At(g, 1).y, 0);  // hidden: left alone
  EXPECT_FLOAT_EQ(At(g, 2).y, -75);

  g.skip_hidden = false;
  g.enabled = false;
  g.owner().Child(0)->local_position.y = 9;
  Frames(2);
  EXPECT_FLOAT_EQ(At(g, 0).y, 9);
}

}  // namespace
}  // namespace qm
