#include "fades/fade_components.h"

#include "loader/component_registry.h"

namespace qm {

void RegisterFadeComponents(ComponentRegistry& r) {
  (void)r;
}

}  // namespace qm
