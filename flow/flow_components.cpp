/*
 * Passes one registry through the registration of each flow controller and scene component, which
 * makes their type names and bound methods available to the scene files.
 */
#include "flow/flow_components.h"

#include "addata/ad_test.h"
#include "flow/ending_manager.h"
#include "flow/mini_manager.h"
#include "flow/opening_manager.h"
#include "flow/result_manager.h"
#include "flow/scene_merge.h"
#include "flow/select_manager.h"
#include "flow/server_check.h"
#include "flow/title_manager.h"
#include "flow/video_controller.h"
#include "flow/web_page_preview.h"
#include "loader/component_registry.h"

namespace qm {

// One call per scene's registration, each kept beside its controller.
void RegisterFlowComponents(ComponentRegistry& r) {
  // A controller added to the flow needs its call here.
  RegisterResult(r);
  RegisterEnding(r);
  RegisterMini(r);
  RegisterVideoController(r);
  RegisterTitle(r);
  RegisterSelect(r);
  RegisterSceneMerge(r);
  RegisterOpening(r);
  RegisterServerCheck(r);
  RegisterAdTest(r);
  RegisterWebPagePreview(r);
}

}  // namespace qm
