// A shortest solution of a sliding-puzzle board for the tests: the tiles to slide, in order,
// found by a breadth-first search over every board reachable from it. Test support only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <unordered_map>
#include <vector>

#include "flow/slide_puzzle.h"

namespace qm::testing {

// The board as one number, a digit per cell.
inline uint32_t Encode(const SlidePuzzle::Cells& cells) {
  uint32_t code = 0;
  for (int t : cells) code = code * 10 + static_cast<uint32_t>(t);
  return code;
}

// The tiles to slide from `start` to the solved board, fewest first; nullopt when it cannot be
// solved.
inline std::optional<std::vector<int>> ShortestSolution(const SlidePuzzle& start) {
  const uint32_t goal = Encode(SlidePuzzle().cells());
  struct Step {
    uint32_t from;
    int tile;
  };
  std::unordered_map<uint32_t, Step> came;
  std::unordered_map<uint32_t, SlidePuzzle> boards;
  std::deque<uint32_t> queue;
  const uint32_t first = Encode(start.cells());
  came[first] = {first, 0};
  boards.emplace(first, start);
  queue.push_back(first);
  while (!queue.empty()) {
    const uint32_t code = queue.front();
    queue.pop_front();
    if (code == goal) {
      std::vector<int> tiles;
      for (uint32_t at = goal; at != first; at = came[at].from) tiles.push_back(came[at].tile);
      std::reverse(tiles.begin(), tiles.end());
      return tiles;
    }
    const SlidePuzzle board = boards.at(code);
    boards.erase(code);
    for (int tile = 1; tile < SlidePuzzle::kCells; ++tile) {
      SlidePuzzle next = board;
      if (!next.Slide(tile)) continue;
      const uint32_t n = Encode(next.cells());
      if (came.contains(n)) continue;
      came[n] = {code, tile};
      boards.emplace(n, next);
      queue.push_back(n);
    }
  }
  return std::nullopt;
}

}  // namespace qm::testing
