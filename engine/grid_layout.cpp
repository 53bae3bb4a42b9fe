/*
 * Reposition walks the owner's children twice: first to count those that take a cell, because
 * CellCenter needs the total to share the height among the rows, then to write each one's x and y,
 * leaving z as it was.
 */
#include "engine/grid_layout.h"

#include <fmt/format.h>

#include <algorithm>

namespace qm {

Vec2 GridLayout::CellCenter(int i, int count) const {
  const int cols = std::max(1, columns);
  // Rounds up: 7 children in 3 columns need (7 + 2) / 3 = 3 rows. At least 1, so the height is not
  // divided by zero when count is 0.
  const int rows = std::max(1, (count + cols - 1) / cols);
  const float w = cell_width > 0 ? cell_width : size.x / static_cast<float>(cols);
  const float h = cell_height > 0 ? cell_height : size.y / static_cast<float>(rows);
  const int row = i / cols, col = i % cols;
  // From the frame's top left corner, y up.
  return {-size.x / 2 + w * (static_cast<float>(col) + 0.5f),
          size.y / 2 - h * (static_cast<float>(row) + 0.5f)};
}

void GridLayout::Reposition() {
  int count = 0;
  for (const auto& ch : owner().children())
    if (!skip_hidden || ch->active_self()) ++count;
  int i = 0;
  for (const auto& ch : owner().children()) {
    if (skip_hidden && !ch->active_self()) continue;
    const Vec2 c = CellCenter(i++, count);
    ch->local_position.x = c.x;
    ch->local_position.y = c.y;
  }
}

void GridLayout::Update() {
  if (enabled) Reposition();
}

std::string GridLayout::Describe() const {
  return fmt::format("grid {}x{} cell_height={} columns={}{}", size.x, size.y, cell_height, columns,
                     enabled ? " enabled" : "");
}

}  // namespace qm
