// A content file's parsed YAML as a plain tree of scalars, sequences and maps with their 1-based
// lines. Owns no live state; reading a file never throws: syntax errors become Problems.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "loader/problems.h"

namespace qm {

struct Value {
  enum class Kind { Null, Scalar, Seq, Map };
  struct Entry;

  Kind kind = Kind::Null;
  int line = 0;
  std::string text;            // scalars
  bool quoted = false;         // a scalar written in quotes (never a number or a boolean)
  std::vector<Value> items;    // sequences
  std::vector<Entry> entries;  // maps, in file order

  bool IsNull() const { return kind == Kind::Null; }
  bool IsScalar() const { return kind == Kind::Scalar; }
  bool IsSeq() const { return kind == Kind::Seq; }
  bool IsMap() const { return kind == Kind::Map; }
  // The value of a map key, or null if absent (or this is not a map).
  const Value* Get(std::string_view key) const;

  // Scalar conversions; empty when the value is not of that form.
  std::optional<int> AsInt() const;
  std::optional<float> AsFloat() const;
  std::optional<bool> AsBool() const;
  // [x, y] or [x, y, z] (z = `z_default` when left out).
  std::optional<Vec3> AsVec3(float z_default = 0) const;
  // "#RRGGBB", "#RRGGBBAA" or [r, g, b(, a)] with components 0..1.
  std::optional<Color> AsColor() const;
  // A short description for messages: the scalar, "a list" or "a map".
  std::string Describe() const;
};

struct Value::Entry {
  std::string key;
  int line = 0;  // the key's line
  Value value;
};

// What a map key given twice is: an error (scene and text files), or a second entry kept in file
// order behind the first, which `Get` finds (picture files report a picture defined twice
// themselves, so the rest of the file still loads).
enum class RepeatedKeys { Refuse, Keep };

// What one content file may hold. Real content stays far below these; a file past one is refused
// with a problem naming the file and line rather than read at any cost.
inline constexpr int kMaxYamlDepth = 64;                        // nested lists and maps
inline constexpr size_t kMaxYamlFileBytes = 8u * 1024 * 1024;   // a file's size
inline constexpr size_t kMaxYamlValues = 100000;                // scalars, lists and maps written
inline constexpr size_t kMaxYamlAliases = 10000;                // `*name` uses in a file
inline constexpr size_t kMaxYamlAliasBytes = 4u * 1024 * 1024;  // what anchors and aliases copy

// Parses a YAML text. On a syntax error (or a repeated map key, unless kept) appends a Problem
// naming `file` and returns false; `out` is then unusable. The limits above are checked as the
// text is read, so a hostile text stops early.
bool ParseYaml(const std::string& text, const std::string& file, Value* out, Problems& problems,
               RepeatedKeys repeated = RepeatedKeys::Refuse);
// Reads and parses a file; `rel` is the name problems use.
bool ParseYamlFile(const std::filesystem::path& path, const std::string& rel, Value* out,
                   Problems& problems);

}  // namespace qm
