// The parsed form of scene files and of the shared pieces they include: object records with their
// component records, as plain data. Parsing checks the file's own shape (keys, value types,
// component type names); it knows nothing of live objects, and references stay names until build.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/scene.h"
#include "loader/component_registry.h"
#include "loader/problems.h"
#include "loader/value.h"

namespace qm {

struct ComponentRecord {
  std::string type;       // registered type name; empty for a sprite switcher (see `switcher`)
  bool switcher = false;  // `sprites:` short key: SpriteController or UI_SpriteController by space
  int line = 0;
  Value fields;  // a map of field values, or null
};

struct ObjectRecord;

// Objects an include entry adds under a named object of the included tree ("add:").
struct AdditionRecord {
  std::string under;  // name of the object (first match, depth first) that receives them
  int line = 0;
  std::vector<ObjectRecord> objects;
};

struct ObjectRecord {
  std::shared_ptr<const std::string> file;  // content-relative file the object is written in
  int line = 0;
  std::string include;  // set on an include entry of a raw list; never in an expanded tree
  std::vector<AdditionRecord> additions;  // include entries only
  Value with;  // include entries only: a map of values put in for "${key}" in the piece
  std::string name;
  Vec3 position;
  Vec3 rotation;
  Vec3 scale{1, 1, 1};
  float alpha = 1;
  bool active = true;
  std::optional<Space> space;  // inherited from the parent when not given
  bool unique_children = false;
  std::vector<ComponentRecord> components;
  std::vector<ObjectRecord> children;
};

// One parsed file's list of objects, includes not yet spliced in.
struct PieceRecord {
  std::vector<ObjectRecord> objects;
  Problems problems;
};

struct SceneRecord {
  std::string name;
  std::string file;
  Camera camera;
  std::vector<ObjectRecord> objects;  // includes spliced in
  size_t object_count = 0;
  Problems problems;  // parse problems; a scene with any is never built
};

// How many files deep includes may nest (a scene including a piece including a piece ...). With
// each file's own nesting limited, this bounds how deep an expanded object tree can grow.
inline constexpr int kMaxIncludeDepth = 16;
// How many objects a scene may hold once its includes are spliced in (a piece included many times
// over, at every level, would otherwise multiply without end).
inline constexpr size_t kMaxSceneObjects = 20000;

// Parses an object list (a scene's or a piece's `objects:`, or an object's `children:`).
std::vector<ObjectRecord> ParseObjectList(const Value& list,
                                          const std::shared_ptr<const std::string>& file,
                                          const ComponentRegistry& registry, Problems& out);
// Parses a piece file: a map with one key, `objects`.
PieceRecord ParsePiece(const Value& root, const std::shared_ptr<const std::string>& file,
                       const ComponentRegistry& registry);
// Parses a scene file's header (scene, camera) and its raw object list into `out`.
void ParseSceneHeader(const Value& root, const std::shared_ptr<const std::string>& file,
                      const ComponentRegistry& registry, SceneRecord& out,
                      std::vector<ObjectRecord>& raw_objects);

// Gives the parsed piece of a content-relative path (cached by the caller), or null when the file
// is missing (having reported it).
using PieceSource = std::function<std::shared_ptr<const PieceRecord>(const std::string& rel)>;

// Splices every include of `raw` (nested ones too), reporting missing files and cycles at the
// include line. `stack` holds the files being expanded, outermost first.
std::vector<ObjectRecord> ExpandIncludes(const std::vector<ObjectRecord>& raw,
                                         const PieceSource& pieces, std::vector<std::string>& stack,
                                         Problems& out, size_t* count);

}  // namespace qm
