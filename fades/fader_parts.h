// The rule the app-wide faders put on the scene objects they refer to: each lives under the
// fader's own object, so that it goes wherever the fader goes when the fader is kept across scene
// changes. Checked when a scene file is built; says nothing about what the parts are for.
#pragma once

#include <string>
#include <string_view>

#include "engine/object.h"
#include "loader/binder.h"

namespace qm {

// Whether `part` is `fader` or lies below it.
inline bool UnderFader(const Object& fader, const Object& part) {
  for (const Object* o = &part; o; o = o->parent())
    if (o == &fader) return true;
  return false;
}

// Reports, at the component's line, a field whose object is not under the fader's object. `get`
// reads the field's object once references are resolved (null: nothing to check).
template <class Get>
void RequireUnderFader(Binder& b, const Component& fader, std::string_view field, Get get) {
  const int line = b.Line();
  b.Verify([&fader, field = std::string(field), get, line](SceneCheck& check) {
    const Object* part = get();
    if (part && !UnderFader(fader.owner(), *part))
      check.Report(line, "'" + field + "' of " + std::string(fader.TypeName()) + " names '" +
                             part->name() + "', which is not under '" + fader.owner().name() +
                             "': the fader keeps only its own object across scene changes");
  });
}

}  // namespace qm
