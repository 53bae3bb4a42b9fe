#include "flow/slide_puzzle.h"

#include <cstdlib>
#include <random>

namespace qm {

namespace {

bool Adjacent(int a, int b) {
  const int ar = a / SlidePuzzle::kSide, ac = a % SlidePuzzle::kSide;
  const int br = b / SlidePuzzle::kSide, bc = b % SlidePuzzle::kSide;
  return std::abs(ar - br) + std::abs(ac - bc) == 1;
}

}  // namespace

SlidePuzzle::SlidePuzzle() {
  for (int i = 0; i < kCells - 1; ++i) cells_[i] = i + 1;
  cells_[kCells - 1] = kGap;
}

int SlidePuzzle::CellOf(int tile) const {
  if (tile < 1 || tile >= kCells) return -1;
  for (int i = 0; i < kCells; ++i)
    if (cells_[i] == tile) return i;
  return -1;
}

bool SlidePuzzle::solved() const {
  return cells_ == SlidePuzzle().cells_;
}

bool SlidePuzzle::CanSlide(int tile) const {
  const int cell = CellOf(tile);
  return cell >= 0 && Adjacent(cell, gap_);
}

bool SlidePuzzle::Slide(int tile) {
  if (!CanSlide(tile)) return false;
  const int cell = CellOf(tile);
  cells_[gap_] = tile;
  cells_[cell] = kGap;
  gap_ = cell;
  ++moves_;
  return true;
}

void SlidePuzzle::Shuffle(uint32_t seed, int steps) {
  *this = SlidePuzzle();
  // The engine's raw output is fixed by the standard, and the pick below uses nothing else, so a
  // seed gives the same start with every standard library.
  std::mt19937 rng(seed);
  int came_from = -1;  // the cell the gap just left: sliding its tile back would undo the move
  for (int made = 0; made < steps || solved(); ++made) {
    std::array<int, 4> options{};
    int n = 0;
    for (int cell = 0; cell < kCells; ++cell)
      if (Adjacent(cell, gap_) && cell != came_from) options[n++] = cell;
    const int pick = options[rng() % static_cast<uint32_t>(n)];
    came_from = gap_;
    Slide(cells_[pick]);
  }
  moves_ = 0;
}

bool SlidePuzzle::Solvable(const Cells& cells) {
  std::array<bool, kCells> seen{};
  int gap = -1;
  for (int i = 0; i < kCells; ++i) {
    const int t = cells[i];
    if (t < 0 || t >= kCells || seen[t]) return false;
    seen[t] = true;
    if (t == kGap) gap = i;
  }
  // Parity of the permutation, the gap counted as the ninth tile.
  auto rank = [](int t) { return t == kGap ? kCells : t; };
  int inversions = 0;
  for (int i = 0; i < kCells; ++i)
    for (int j = i + 1; j < kCells; ++j)
      if (rank(cells[i]) > rank(cells[j])) ++inversions;
  const int home = kCells - 1;
  const int distance = std::abs(gap / kSide - home / kSide) + std::abs(gap % kSide - home % kSide);
  return inversions % 2 == distance % 2;
}

int BestAfter(int previous, int moves) {
  if (previous > 0 && previous <= moves) return previous;
  return moves;
}

}  // namespace qm
