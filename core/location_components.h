// Registration of the location, close-up and inventory component types (ScreenManager,
// UpscreenManager, ItemManager) and their event-list methods. Builds no scene.
#pragma once

#include "loader/component_registry.h"

namespace qm {

void RegisterLocationComponents(ComponentRegistry& r);

}  // namespace qm
