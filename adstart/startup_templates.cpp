/*
 * Finds the start-up's UI parent and moves existing scene objects under it; a destroyed object
 * that is still found counts as missing.
 */
#include "adstart/startup_templates.h"

#include <fmt/format.h>

#include "engine/debug.h"
#include "engine/engine.h"
#include "engine/object.h"

namespace qm {

Object* StartUpUiParent(Engine& engine) {
  Object* root = engine.Find(kUiRootName);
  if (!root || root->destroyed()) return nullptr;
  Object* ui = root->ChildNamed(kUiChildName);
  return ui && !ui->destroyed() ? ui : nullptr;
}

Object* PlaceTemplate(Engine& engine, std::string_view name, const Vec3& local) {
  // Looked up before the template, so a missing parent leaves the template where it was, still
  // hidden.
  Object* parent = StartUpUiParent(engine);
  if (!parent) {
    Debug::LogWarning(fmt::format("start-up: no \"{}\" with a child \"{}\" to place \"{}\" under",
                                  kUiRootName, kUiChildName, name));
    return nullptr;
  }
  Object* piece = engine.Find(name);
  if (!piece || piece->destroyed()) {
    Debug::LogWarning(fmt::format("start-up: the template \"{}\" is not in the scene", name));
    return nullptr;
  }
  if (piece->parent() != parent) piece->SetParent(parent);
  // Set after the parent change, because the position is relative to the new parent.
  piece->local_position = local;
  piece->SetActive(true);
  return piece;
}

}  // namespace qm
