// The escape-game core's scene components, registered under their type names so that scene files
// can carry them: the stage controller, locations and close-ups, inventory, message window, panels,
// buttons, scene-object triggers and the hint text reader.
#pragma once

namespace qm {

class ComponentRegistry;

void RegisterCoreComponents(ComponentRegistry& r);

}  // namespace qm
