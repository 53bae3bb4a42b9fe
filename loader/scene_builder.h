// Turns a parsed scene record into a live Scene: creates the objects and their components, fills
// component fields through the Binder, then resolves references and event-list calls by object
// name. Does not read files; the ContentLibrary hands it records, strings and texts.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "loader/binder.h"
#include "loader/component_registry.h"
#include "loader/problems.h"
#include "loader/scene_records.h"
#include "loader/text_events.h"

namespace qm {

struct BuildInputs {
  const ComponentRegistry& registry;
  const std::map<std::string, std::string, std::less<>>& strings;
  const std::vector<TextEvent>& texts;
  std::string lang;
  const NameCatalog* catalog = nullptr;  // sounds, music and pictures; null: not checked
};

// Builds the scene. Returns null (having appended every problem found) when anything in the
// record does not fit: a field, a reference, a call or a repeated child name.
std::unique_ptr<Scene> BuildScene(Engine& engine, const SceneRecord& record, const BuildInputs& in,
                                  Problems& out);

}  // namespace qm
