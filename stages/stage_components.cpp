#include "stages/stage_components.h"

#include "loader/component_registry.h"
#include "stages/lock_components.h"
#include "stages/manager00.h"

namespace qm {

void RegisterStageComponents(ComponentRegistry& r) {
  RegisterLockComponents(r);
  RegisterStage00(r);
}

}  // namespace qm
