// A stage's locks as content: which panel a lock is, how its keys feed it, what its opening
// hides, opens and guards, and where the player is sent afterwards. The standard feeds and
// openings of the lock panels are run from these rows; a stage names its own sequence only where
// its opening or failure differs (`on_clear`, `on_fail`).
#pragma once

#include <string>
#include <vector>

#include "engine/object.h"
#include "locks/lock_feeds.h"

namespace qm {

class Binder;
class TogglePanel;
class NumberPanel;

struct StageLock {
  int line = 0;
  int num = 0;                // 1 for InputAction01 / InputClear01 / InputFaild01, ...
  std::string name;           // the opening's name (OpenLockDrawer ...), for dumps
  std::string feed;           // "direct" (toggle, checked 0.5 s after the last tap), "pressed"
                              // (toggle or number panel through pressed keys), "self" (the panel
                              // takes its own keys, as letter panels do)
  Object* panel = nullptr;    // the object carrying the panel component
  std::vector<Object*> keys;  // pressed keys, by key number
  Object* object = nullptr;   // the lock's object, hidden when it opens
  Object* guards = nullptr;   // what the lock guards: untappable until it opens
  std::vector<Object*> hide;  // also hidden by the opening
  std::string then_open;      // the close-up the opening shows
  std::string shown_by;       // overlay locks: the tap that shows `object` in event mode
  bool fail_reset = false;    // number panels: the entry is cleared after a failure
  std::string on_clear, on_fail;  // a controller operation instead of the standard one

  // Resolved once the scene is built.
  TogglePanel* toggle = nullptr;
  NumberPanel* number = nullptr;
  ToggleFeed toggle_feed;
};

void BindLock(StageLock& lock, Binder& b);

}  // namespace qm
