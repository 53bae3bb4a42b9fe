// Registers the demo scene's components with the loader's registry (the controller and the
// methods its event lists may call). Does not load any scene.
#pragma once

#include "loader/component_registry.h"

namespace qm {

void RegisterDemoComponents(ComponentRegistry& r);

}  // namespace qm
