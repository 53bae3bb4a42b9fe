// The rules of the bonus scene's sliding puzzle: a 3x3 board of eight numbered tiles and a gap,
// legal slides, the seeded start shuffle, the move count and the best count kept. No scene, no
// drawing and no sound: MiniManager shows what this decides.
#pragma once

#include <array>
#include <cstdint>

namespace qm {

class SlidePuzzle {
 public:
  static constexpr int kSide = 3;
  static constexpr int kCells = kSide * kSide;
  // Tiles are numbered 1..8; the gap is 0. Solved, cell i holds tile i + 1 and the last cell is
  // the gap (the picture's ninth part is not on the board).
  static constexpr int kGap = 0;
  using Cells = std::array<int, kCells>;

  // The solved board, no moves counted.
  SlidePuzzle();

  const Cells& cells() const { return cells_; }
  // The tile in `cell` (0 for the gap); `cell` must be 0..8.
  int TileAt(int cell) const { return cells_[cell]; }
  // The cell holding `tile` (1..8), or -1 for any other number.
  int CellOf(int tile) const;
  int gap_cell() const { return gap_; }
  int moves() const { return moves_; }
  bool solved() const;

  // Whether `tile` lies next to the gap (above, below, left or right of it).
  bool CanSlide(int tile) const;
  // Slides `tile` into the gap and counts the move; a tile that cannot slide changes nothing and
  // returns false.
  bool Slide(int tile);

  // Puts the board back solved, then makes `steps` random legal slides chosen by `seed` (never
  // straight back where the last slide came from) and keeps sliding while the board is solved,
  // so the start can always be solved and never is already. The move count starts at 0. The same
  // seed gives the same start everywhere.
  void Shuffle(uint32_t seed, int steps);

  // Whether `cells` (each of 0..8 once) can be brought to the solved board by slides: the
  // permutation's parity must match the gap's distance from its home, as no slide changes one
  // without the other.
  static bool Solvable(const Cells& cells);

 private:
  Cells cells_{};
  int gap_ = kCells - 1;
  int moves_ = 0;
};

// The best (fewest) move count to keep after a solve in `moves`: `previous` when it is better or
// equal, else `moves`. A `previous` of 0 or less means no best yet.
int BestAfter(int previous, int moves);

}  // namespace qm
