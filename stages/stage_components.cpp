/*
 * Hands one registry to the registration functions of stages 00 to 04; a further stage needs its
 * call added here.
 */
#include "stages/stage_components.h"

#include "loader/component_registry.h"
#include "stages/manager00.h"
#include "stages/manager01.h"
#include "stages/manager02.h"
#include "stages/manager03.h"
#include "stages/manager04.h"

namespace qm {

void RegisterStageComponents(ComponentRegistry& r) {
  RegisterStage00(r);
  RegisterStage01(r);
  RegisterStage02(r);
  RegisterStage03(r);
  RegisterStage04(r);
}

}  // namespace qm
