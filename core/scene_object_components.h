// Registration of the scene-object component types (DragMoveObject, PointerEventTrigger,
// ContactEventTrigger, CameraSizeUpdater, StageManager) with their fields, event lists and
// event-list methods. Builds no scene.
#pragma once

#include "loader/component_registry.h"

namespace qm {

void RegisterSceneObjectComponents(ComponentRegistry& r);

}  // namespace qm
