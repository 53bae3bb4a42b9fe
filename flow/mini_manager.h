// The bonus scene "Mini": a sliding puzzle of the town's festival night. The controller lays the
// tiles out, slides them on taps, counts the moves and celebrates the solve (the ninth tile, the
// sparkles, the cheer, the best count kept); the rules themselves are SlidePuzzle's.
#pragma once

#include <string>
#include <vector>

#include "core/game_manager.h"
#include "flow/slide_puzzle.h"

namespace qm {

class Label;
class ComponentRegistry;

class MiniManager : public GameManager {
 public:
  static constexpr std::string_view kTypeName = "MiniManager";

  // --- scene data ---
  // The nine parts of the picture, in reading order; their objects are children of one board
  // object, whose centre is the board's. The ninth is shown only once the puzzle is solved.
  std::vector<Object*> tiles;
  float pitch = 300;         // distance between the centres of two neighbouring cells
  float slide_time = 0.15f;  // seconds a tile takes to slide one cell
  // The start shuffle's seed; 0 picks one at random. The preference "mini_seed" overrides both.
  int seed = 0;
  int shuffle_moves = 40;  // random slides from the solved board at each start
  Label* moves_label = nullptr;
  Label* best_label = nullptr;  // "-" while there is no best
  Object* again = nullptr;      // the play-again button, shown once solved
  // The button back to the title: centred alone, beside the play-again button once solved.
  Object* title_button = nullptr;
  Object* cheer = nullptr;        // the panel of the cheer, shown once solved
  std::vector<Object*> sparkles;  // each plays its tweens from the start at the solve
  std::string music;              // music entry played while the scene runs; empty for none

  static void Bind(MiniManager& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }
  std::string Describe() const override;

  void Awake() override;
  // Fades the scene in; the base start of the stages (town, inventory, hints) does not run here.
  Seq Start() override;

  // A tap on tile `tile` (1..8): slides it when it lies next to the gap, else nothing happens.
  void TapTile(int tile);
  // Once solved: a new shuffle (the next seed), the move count back to 0.
  void BtnPlayAgain();

  const SlidePuzzle& puzzle() const { return puzzle_; }
  uint32_t current_seed() const { return seed_; }

 private:
  // Where cell `cell` lies on the board.
  Vec3 CellPosition(int cell) const;
  // Starts tile `tile`'s slide to its cell (at once when `time` is 0).
  void MoveTile(int tile, float time);
  // The best count in the save, 0 for none (or without a save).
  int StoredBest() const;
  void ShowCounts();
  Seq Celebrate();

  SlidePuzzle puzzle_;
  uint32_t seed_ = 0;
  bool solved_ = false;  // from the last slide of a solve until the next shuffle
};

void RegisterMini(ComponentRegistry& r);

}  // namespace qm
