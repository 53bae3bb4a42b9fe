#include "flow/flow_components.h"

#include "flow/opening_manager.h"
#include "flow/video_controller.h"
#include "loader/component_registry.h"

namespace qm {

// One call per scene's registration, each kept beside its controller.
void RegisterFlowComponents(ComponentRegistry& r) {
  RegisterVideoController(r);
  RegisterOpening(r);
}

}  // namespace qm
