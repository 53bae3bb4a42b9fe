// The small switches controllers and stage scripts use on the objects a scene hands them (any
// of which may be missing): shown or hidden, drawn or not, and the n-th of a list.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/graphics.h"
#include "engine/object.h"

namespace qm {

// Shows or hides the object (nothing when it is missing).
inline void Show(Object* o, bool on) {
  if (o) o->SetActive(on);
}

// The list's n-th object, or null past its end.
inline Object* At(const std::vector<Object*>& list, size_t i) {
  return i < list.size() ? list[i] : nullptr;
}

// Switches the object's sprite on or off; the object itself stays as it is.
inline void Drawn(Object* o, bool on) {
  if (!o) return;
  if (auto* s = o->Get<Sprite>()) s->visible = on;
}

}  // namespace qm
