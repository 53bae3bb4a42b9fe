#include "flow/flow_components.h"

#include "flow/select_manager.h"
#include "flow/title_manager.h"
#include "loader/component_registry.h"

namespace qm {

// One call per scene's registration, each kept beside its controller.
void RegisterFlowComponents(ComponentRegistry& r) {
  RegisterTitle(r);
  RegisterSelect(r);
}

}  // namespace qm
