// The one list of scene component types the game knows: every subsystem adds its registration
// call to RegisterAllComponents (app/registrations.cpp). Owns no state.
#pragma once

namespace qm {

class ComponentRegistry;

// Registers the runtime's components, the demo's and each game subsystem's, once per registry.
void RegisterAllComponents(ComponentRegistry& r);

}  // namespace qm
