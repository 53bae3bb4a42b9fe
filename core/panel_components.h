// Registration of the panel and button component types (button handler, panel holder, toolbar,
// menu, joint and clear panels, covers, colour flash, hint window) and their event-list methods.
#pragma once

#include "loader/component_registry.h"

namespace qm {

void RegisterPanelComponents(ComponentRegistry& r);

}  // namespace qm
