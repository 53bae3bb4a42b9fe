#include "stages/stage_components.h"

#include "loader/component_registry.h"
#include "stages/manager00.h"
#include "stages/manager01.h"
#include "stages/manager02.h"

namespace qm {

void RegisterStageComponents(ComponentRegistry& r) {
  RegisterStage00(r);
  RegisterStage01(r);
  RegisterStage02(r);
}

}  // namespace qm
