// Registers the server components for scene files: the boot request, the app controller, the
// placed player-data transmission and the usage-count report, and the app controller's sound
// shortcuts as button handlers. Owns nothing.
#pragma once

namespace qm {

class ComponentRegistry;

// Call after the core components (the sound shortcuts join the button handler's operations).
void RegisterNetComponents(ComponentRegistry& registry);

}  // namespace qm
