// The town's map: where the toolbar's left, right and centre buttons lead from each location (and
// whether that move fades), and which of the three buttons show per location and stage. Pure
// tables; moving, fading and showing the buttons are done by GameManager and UI_Toolbar.
#pragma once

#include <string_view>

namespace qm {

// One move of the map: the location it leads to (-1: no move) and whether it is a faded move.
struct MapMove {
  int target = -1;
  bool fade = false;
  friend bool operator==(const MapMove&, const MapMove&) = default;
};

// The move from location `screen_num` by `direction` ("left", "right" or "center"); no move for
// another direction or a location outside the map (0 to 10).
MapMove MapTarget(int screen_num, std::string_view direction);

// Which move buttons show at a location.
struct MoveButtonSet {
  bool left = false;
  bool right = false;
  bool center = false;
  friend bool operator==(const MoveButtonSet&, const MoveButtonSet&) = default;
};

// The buttons shown at `screen_num` in stage `stage_num` (-1 outside stages); none above 10 or
// below 0.
MoveButtonSet MoveButtons(int screen_num, int stage_num);

}  // namespace qm
