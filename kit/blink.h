// Blinking lamps as a timed sequence: the title's crossing lamp, the stage's signals, the ending's
// lights. The loop owns nothing; it runs on the sequence of whoever starts it and stops by itself
// once its guard says so.
#pragma once

#include <functional>
#include <vector>

#include "engine/object.h"
#include "engine/sequence.h"

namespace qm {

// While `keep()` holds: shows lamps[i] and hides the others, waits `period` seconds, moves on to
// the next (one lamp blinks on and off). The guard is read before every change, so the lamps stay
// as they were when it turned false. Null lamps are skipped.
Seq BlinkLoop(std::vector<Object*> lamps, double period, std::function<bool()> keep);

}  // namespace qm
