// A grid layout on a user-interface frame: while enabled, it places the frame's shown direct
// children in cells over the frame's size, row by row from the top left, each child at its cell's
// centre. It only moves children; it does not size, show or hide them.
#pragma once

#include "engine/object.h"

namespace qm {

class GridLayout : public Component {
 public:
  static constexpr std::string_view kTypeName = "GridLayout";

  Vec2 size{100, 100};      // the frame's size, in its plane's units, centred on the object
  float cell_height = 0;    // 0: the frame's height shared by the rows needed
  float cell_width = 0;     // 0: the frame's width shared by the columns
  int columns = 1;          // cells per row (at least 1)
  bool enabled = false;     // laid out every frame while true
  bool skip_hidden = true;  // hidden children take no cell

  // Places the children now (whether or not the grid is enabled).
  void Reposition();
  // Where the cell of index `i` has its centre, in the frame's local coordinates, for `count`
  // children in all.
  Vec2 CellCenter(int i, int count) const;

  void Update() override;
  bool WantsUpdate() const override { return true; }
  std::string_view TypeName() const override { return kTypeName; }
  std::string Describe() const override;
};

}  // namespace qm
