/*
 * Fills the registry passed in: two components are registered here directly, the rest by one
 * function per group.
 */
#include "core/core_components.h"

#include "core/game_manager.h"
#include "core/gimmic_table.h"
#include "core/location_components.h"
#include "core/panel_components.h"
#include "core/scene_object_components.h"
#include "core/text_components.h"
#include "loader/component_registry.h"
#include "net/hint_text_dl.h"

namespace qm {

void RegisterCoreComponents(ComponentRegistry& r) {
  // A string_view does not convert to std::string implicitly, so the name is copied explicitly.
  r.Register<GameManager>(std::string(GameManager::kTypeName));
  r.Register<HintTextDL>(std::string(HintTextDL::kTypeName));
  RegisterGimmicTable(r);
  RegisterLocationComponents(r);
  RegisterTextComponents(r);
  RegisterPanelComponents(r);
  RegisterSceneObjectComponents(r);
}

}  // namespace qm
