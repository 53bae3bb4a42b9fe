/*
 * Passes one component registry through the registration function of each subsystem in turn,
 * beginning with the engine's own components, so that the registry ends up knowing the types of
 * them all.
 */
#include "app/registrations.h"

#include "ads/ads_components.h"
#include "adstart/adstart_components.h"
#include "core/core_components.h"
#include "fades/fade_components.h"
#include "flow/flow_components.h"
#include "locks/lock_components.h"
#include "net/net_components.h"
#include "questionnaire/questionnaire_components.h"
#include "social/social_components.h"
#include "sound/sound_shortcuts.h"
#include "stages/stage_components.h"

#include "demo/demo_components.h"
#include "loader/component_registry.h"
#include "loader/content_library.h"

namespace qm {

// `r` belongs to the caller and is the same object in each call. A new subsystem needs both its
// header above and its call here.
void RegisterAllComponents(ComponentRegistry& r) {
  RegisterEngineComponents(r);
  RegisterDemoComponents(r);
  RegisterCoreComponents(r);
  RegisterLockComponents(r);
  RegisterStageComponents(r);
  RegisterFadeComponents(r);
  RegisterFlowComponents(r);
  RegisterSoundComponents(r);
  RegisterNetComponents(r);
  RegisterAdStartComponents(r);
  RegisterAdsComponents(r);
  RegisterSocialComponents(r);
  RegisterQuestionnaireComponents(r);
  // Game subsystems register here, one call each (core, stages, flow, fades, sound, net, ...).
}

}  // namespace qm
