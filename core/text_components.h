// Registers the message window's components (UI_Text, UI_Character) with the loader's registry.
// Does not build any scene.
#pragma once

#include "loader/component_registry.h"

namespace qm {

void RegisterTextComponents(ComponentRegistry& r);

}  // namespace qm
