// The scene-flow controllers (title, stage select, opening, result, ending, the bonus scene) and
// their scene components, registered under their type names for the scene files.
#pragma once

namespace qm {

class ComponentRegistry;

void RegisterFlowComponents(ComponentRegistry& r);

}  // namespace qm
