#include "core/town_map.h"

#include <array>

namespace qm {

namespace {

struct MapRow {
  MapMove left, right, center;
};

// Locations 0 to 10, shared by every stage. The passages (tappable objects) are the common
// gimmicks' business, not the buttons'.
constexpr std::array<MapRow, 11> kMap = {{
    /* 0 */ {{}, {}, {1, true}},
    /* 1 */ {{2, false}, {4, false}, {}},
    /* 2 */ {{}, {1, false}, {}},
    /* 3 */ {{}, {}, {2, true}},
    /* 4 */ {{1, false}, {5, false}, {}},
    /* 5 */ {{4, false}, {8, false}, {}},
    /* 6 */ {{}, {}, {4, true}},
    /* 7 */ {{}, {}, {6, true}},
    /* 8 */ {{5, false}, {9, true}, {}},
    /* 9 */ {{8, true}, {}, {}},
    /* 10 */ {{}, {}, {5, true}},
}};

}  // namespace

MapMove MapTarget(int screen_num, std::string_view direction) {
  if (screen_num < 0 || screen_num >= static_cast<int>(kMap.size())) return {};
  const MapRow& row = kMap[static_cast<size_t>(screen_num)];
  if (direction == "left") return row.left;
  if (direction == "right") return row.right;
  if (direction == "center") return row.center;
  return {};
}

MoveButtonSet MoveButtons(int screen_num, int stage_num) {
  MoveButtonSet b;
  switch (screen_num) {
    case 1:
    case 5:
      b.left = b.right = true;
      break;
    case 2:
      b.right = true;
      break;
    case 4:  // the way on to location 5 opens in stage 3
      b.left = true;
      b.right = stage_num >= 3 || stage_num == -1;
      break;
    case 8:  // location 9 opens in stage 8
      b.left = true;
      b.right = stage_num >= 8 || stage_num == -1;
      break;
    case 9:
      b.left = true;
      break;
    case 0:
    case 3:
    case 6:
    case 7:
    case 10:
      b.center = true;
      break;
    default:
      break;
  }
  return b;
}

}  // namespace qm
