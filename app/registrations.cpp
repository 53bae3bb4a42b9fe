#include "app/registrations.h"

#include "demo/demo_components.h"
#include "loader/component_registry.h"
#include "loader/content_library.h"

namespace qm {

void RegisterAllComponents(ComponentRegistry& r) {
  RegisterEngineComponents(r);
  RegisterDemoComponents(r);
  // Game subsystems register here, one call each (core, stages, flow, fades, sound, net, ...).
}

}  // namespace qm
