// The stage controllers, registered under their type names for the stage scene files.
#pragma once

namespace qm {

class ComponentRegistry;

void RegisterStageComponents(ComponentRegistry& r);

}  // namespace qm
