// The game's content as read from the content folder: scene files (object trees with their
// components, including shared pieces they include), the texts of one language and its string
// table. Building a scene turns the records into live objects on an Engine. Loading never throws:
// problems are collected with file and line.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "loader/binder.h"
#include "loader/component_registry.h"
#include "loader/problems.h"
#include "loader/text_events.h"

namespace qm {

struct SceneRecord;  // the parsed form of one scene file (see scene_records.h)
struct PieceRecord;  // the parsed form of one shared piece (see scene_records.h)

class ContentLibrary {
 public:
  ContentLibrary(const ComponentRegistry& registry, std::filesystem::path dir, std::string lang);
  ~ContentLibrary();
  ContentLibrary(ContentLibrary&&) noexcept;

  // Reads the scene index (content/scenes/<Name>.yaml), the texts and the string table of the
  // language (content/text/<lang>/*.yaml). Scenes themselves are parsed when first built (or by
  // CheckAll). Problems found are appended to `out`; false if there were any.
  bool Load(Problems& out);

  const std::filesystem::path& dir() const { return dir_; }
  const std::string& lang() const { return lang_; }
  std::vector<std::string> SceneNames() const;
  bool HasScene(const std::string& name) const;

  // Builds the scene on the engine. On any problem, returns null and appends the problems.
  std::unique_ptr<Scene> Build(Engine& engine, const std::string& name, Problems& out) const;

  // Parses and builds every scene on a scratch engine; returns every problem found, with those
  // of Load and those of the other languages' texts against this one (missing translations,
  // End entries in other places).
  Problems CheckAll() const;

  // The parsed record of a scene (cached; parsed on first use), or null for an unknown name.
  std::shared_ptr<const SceneRecord> Record(const std::string& name) const;

  // Names outside the scene files (sound entries, music, pictures) that builds check against;
  // null (the default) leaves them unchecked. The catalog must outlive the library.
  void SetCatalog(const NameCatalog* catalog) { catalog_ = catalog; }

  // Text events by name, from the language's text files (shared by every scene).
  const std::vector<TextEvent>& texts() const { return texts_; }
  const TextEvent* FindText(std::string_view name) const;
  // The language's string table ("@key" values in scene files).
  const std::map<std::string, std::string, std::less<>>& strings() const { return strings_; }

 private:
  const ComponentRegistry& registry_;
  const NameCatalog* catalog_ = nullptr;
  std::filesystem::path dir_;
  std::string lang_;
  std::vector<TextEvent> texts_;
  std::map<std::string, std::string, std::less<>> strings_;
  std::map<std::string, std::filesystem::path, std::less<>> scene_files_;
  Problems load_problems_;
  mutable std::map<std::string, std::shared_ptr<const SceneRecord>, std::less<>> parsed_;
  mutable std::map<std::string, std::shared_ptr<const PieceRecord>, std::less<>> pieces_;
};

// Registers the runtime's own components (Sprite, UIPanel, Label, TapArea2D, TapArea3D, Button,
// Tween, ContactArea, SpriteController, UI_SpriteController) under their type names.
void RegisterEngineComponents(ComponentRegistry& r);

}  // namespace qm
