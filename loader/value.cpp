#include "loader/value.h"

#include <fmt/format.h>
#include <yaml-cpp/yaml.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/graphics.h"

namespace qm {

const Value* Value::Get(std::string_view key) const {
  if (kind != Kind::Map) return nullptr;
  for (const auto& e : entries)
    if (e.key == key) return &e.value;
  return nullptr;
}

std::optional<int> Value::AsInt() const {
  if (kind != Kind::Scalar || quoted || text.empty()) return std::nullopt;
  int v = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || p != end) return std::nullopt;
  return v;
}

std::optional<float> Value::AsFloat() const {
  if (kind != Kind::Scalar || quoted || text.empty()) return std::nullopt;
  char* end = nullptr;
  const float v = std::strtof(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return std::nullopt;
  return v;
}

std::optional<bool> Value::AsBool() const {
  if (kind != Kind::Scalar || quoted) return std::nullopt;
  if (text == "true") return true;
  if (text == "false") return false;
  return std::nullopt;
}

std::optional<Vec3> Value::AsVec3(float z_default) const {
  if (kind != Kind::Seq || items.size() < 2 || items.size() > 3) return std::nullopt;
  float f[3] = {0, 0, z_default};
  for (size_t i = 0; i < items.size(); ++i) {
    auto v = items[i].AsFloat();
    if (!v) return std::nullopt;
    f[i] = *v;
  }
  return Vec3{f[0], f[1], f[2]};
}

std::optional<Color> Value::AsColor() const {
  if (kind == Kind::Scalar) {
    if (text.empty() || text[0] != '#') return std::nullopt;
    Color c;
    if (!ParseColorCode(text, &c)) return std::nullopt;
    return c;
  }
  if (kind != Kind::Seq || items.size() < 3 || items.size() > 4) return std::nullopt;
  float f[4] = {1, 1, 1, 1};
  for (size_t i = 0; i < items.size(); ++i) {
    auto v = items[i].AsFloat();
    if (!v || *v < 0 || *v > 1) return std::nullopt;
    f[i] = *v;
  }
  return Color{f[0], f[1], f[2], f[3]};
}

std::string Value::Describe() const {
  switch (kind) {
    case Kind::Null:
      return "nothing";
    case Kind::Scalar:
      return fmt::format("'{}'", text);
    case Kind::Seq:
      return "a list";
    case Kind::Map:
      return "a map";
  }
  return {};
}

namespace {

bool Convert(const YAML::Node& n, const std::string& file, Value* out, Problems& problems) {
  out->line = n.Mark().line + 1;
  switch (n.Type()) {
    case YAML::NodeType::Undefined:
    case YAML::NodeType::Null:
      out->kind = Value::Kind::Null;
      return true;
    case YAML::NodeType::Scalar:
      out->kind = Value::Kind::Scalar;
      out->text = n.Scalar();
      out->quoted = n.Tag() == "!";
      return true;
    case YAML::NodeType::Sequence:
      out->kind = Value::Kind::Seq;
      out->items.resize(n.size());
      for (size_t i = 0; i < n.size(); ++i)
        if (!Convert(n[i], file, &out->items[i], problems)) return false;
      return true;
    case YAML::NodeType::Map: {
      out->kind = Value::Kind::Map;
      bool ok = true;
      for (auto it = n.begin(); it != n.end(); ++it) {
        Value::Entry e;
        e.line = it->first.Mark().line + 1;
        if (!it->first.IsScalar()) {
          problems.push_back({file, e.line, "a map key must be a plain name"});
          ok = false;
          continue;
        }
        e.key = it->first.Scalar();
        if (out->Get(e.key)) {
          problems.push_back({file, e.line, fmt::format("key '{}' is given twice", e.key)});
          ok = false;
          continue;
        }
        if (!Convert(it->second, file, &e.value, problems)) return false;
        out->entries.push_back(std::move(e));
      }
      return ok;
    }
  }
  return true;
}

}  // namespace

bool ParseYaml(const std::string& text, const std::string& file, Value* out, Problems& problems) {
  *out = Value{};
  try {
    YAML::Node root = YAML::Load(text);
    return Convert(root, file, out, problems);
  } catch (const YAML::Exception& e) {
    problems.push_back(
        {file, e.mark.line >= 0 ? e.mark.line + 1 : 0, fmt::format("YAML syntax: {}", e.msg)});
  } catch (const std::exception& e) {
    problems.push_back({file, 0, fmt::format("cannot read: {}", e.what())});
  }
  return false;
}

bool ParseYamlFile(const std::filesystem::path& path, const std::string& rel, Value* out,
                   Problems& problems) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    problems.push_back({rel, 0, "file not found or not readable"});
    return false;
  }
  std::ostringstream s;
  s << in.rdbuf();
  return ParseYaml(s.str(), rel, out, problems);
}

}  // namespace qm
