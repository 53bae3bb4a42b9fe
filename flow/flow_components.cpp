#include "flow/flow_components.h"

#include "flow/scene_merge.h"
#include "loader/component_registry.h"

namespace qm {

// One call per scene's registration, each kept beside its controller.
void RegisterFlowComponents(ComponentRegistry& r) {
  RegisterSceneMerge(r);
}

}  // namespace qm
