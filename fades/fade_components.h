// The app-wide faders and the two per-frame faders, registered under their type names for the
// scene files.
#pragma once

namespace qm {

class ComponentRegistry;

void RegisterFadeComponents(ComponentRegistry& r);

}  // namespace qm
