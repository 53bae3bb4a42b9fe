// The ordinary stage controller that every stage script subclasses. It adds to GameManager what
// all stages share: the toolbar bar fades, the stage's own tap table (run on every tap after the
// base, also while the base's tap limiter is set), the lock-opening pattern, the usual start
// sequence and the "Joint" sequence of the clear chain. It holds no stage's own state; the stage
// authoring kit (kit/) builds on it.
#pragma once

#include <string>

#include "core/game_manager.h"

namespace qm {

class StageController : public GameManager {
 public:
  // How dark the middle cover makes the last place while the joint text is told.
  static constexpr float kJointDim = 0.6f;
  UI_Fade* top_fade = nullptr;     // fade of the toolbar's top bar
  UI_Fade* bottom_fade = nullptr;  // fade of the toolbar's bottom bar

  // Creation: the base work, then both bar fades taken from the toolbar and set to alpha 0.
  void Awake() override;
  // After the base handling, the stage's own table (the GimmicTable on the controller's object)
  // runs the row of the tapped name, also while the base's tap limiter is set.
  void Gimmic(Object* obj3d, Object* obj2d) override;

 protected:
  // The usual start after the base start sequence: music "stage" (if `music`), the black cover
  // out over 2 s, the bars in over 1 s, banner, scene taps on, move buttons shown.
  Seq UsualStart(bool music = true);

  // The lock-opening pattern: event mode around "unlock_01" and a second's wait, the panel
  // hidden, the guarded thing's tap area enabled, then close-up `next_closeup` with the text
  // "Common_01" from line 2. Arguments are taken by value: the sequence outlives the call.
  Seq OpenLock(Object* panel, Object* guarded, std::string next_closeup);

  // The "Joint" sequence of the clear chain: window mode 1, music out over 2 s, the middle cover
  // up to kJointDim over 2 s, the inventory hidden, then "TextUp" with "Joint" from line 0.
  Seq JointSequence();
};

}  // namespace qm
