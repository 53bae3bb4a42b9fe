#include "loader/value.h"

#include <fmt/format.h>
#include <yaml.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <map>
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

// Builds the tree from libyaml's event stream: fast, exact about lines, and quoted scalars stay
// text. Anchors and aliases copy the anchored value.
class TreeBuilder {
 public:
  TreeBuilder(const std::string& file, Problems& problems, RepeatedKeys repeated)
      : file_(file), problems_(problems), repeated_(repeated) {}

  bool Build(const std::string& text, Value* out) {
    yaml_parser_t parser;
    if (!yaml_parser_initialize(&parser)) {
      problems_.push_back({file_, 0, "cannot start the YAML reader"});
      return false;
    }
    yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()),
                                 text.size());
    bool ok = true, done = false, have_root = false;
    while (ok && !done) {
      yaml_event_t ev;
      if (!yaml_parser_parse(&parser, &ev)) {
        const int line = static_cast<int>(parser.problem_mark.line) + 1;
        problems_.push_back(
            {file_, line, fmt::format("YAML syntax: {}", parser.problem ? parser.problem : "?")});
        ok = false;
        break;
      }
      switch (ev.type) {
        case YAML_STREAM_END_EVENT:
          done = true;
          break;
        case YAML_DOCUMENT_START_EVENT:
          if (have_root) {
            problems_.push_back({file_, Line(ev), "a file holds one YAML document"});
            ok = false;
          }
          break;
        case YAML_SCALAR_EVENT: {
          Value v;
          v.line = Line(ev);
          const std::string_view t(reinterpret_cast<const char*>(ev.data.scalar.value),
                                   ev.data.scalar.length);
          const bool plain = ev.data.scalar.style == YAML_PLAIN_SCALAR_STYLE;
          if (plain && (t.empty() || t == "~" || t == "null" || t == "Null" || t == "NULL")) {
            v.kind = Value::Kind::Null;
          } else {
            v.kind = Value::Kind::Scalar;
            v.text = t;
            v.quoted = !plain;
          }
          Anchor(ev.data.scalar.anchor, v);
          ok = Push(std::move(v), ev);
          break;
        }
        case YAML_SEQUENCE_START_EVENT:
        case YAML_MAPPING_START_EVENT: {
          Frame f;
          f.value.kind = ev.type == YAML_SEQUENCE_START_EVENT ? Value::Kind::Seq : Value::Kind::Map;
          f.value.line = Line(ev);
          const auto* a = ev.type == YAML_SEQUENCE_START_EVENT ? ev.data.sequence_start.anchor
                                                               : ev.data.mapping_start.anchor;
          if (a) f.anchor = reinterpret_cast<const char*>(a);
          stack_.push_back(std::move(f));
          break;
        }
        case YAML_SEQUENCE_END_EVENT:
        case YAML_MAPPING_END_EVENT: {
          Frame f = std::move(stack_.back());
          stack_.pop_back();
          if (!f.anchor.empty()) anchors_[f.anchor] = f.value;
          ok = Push(std::move(f.value), ev);
          break;
        }
        case YAML_ALIAS_EVENT: {
          const std::string name = reinterpret_cast<const char*>(ev.data.alias.anchor);
          auto it = anchors_.find(name);
          if (it == anchors_.end()) {
            problems_.push_back({file_, Line(ev), fmt::format("unknown alias '*{}'", name)});
            ok = false;
          } else {
            Value v = it->second;
            ok = Push(std::move(v), ev);
          }
          break;
        }
        default:
          break;
      }
      if (ev.type == YAML_DOCUMENT_END_EVENT) have_root = true;
      yaml_event_delete(&ev);
    }
    yaml_parser_delete(&parser);
    if (ok) *out = std::move(root_);
    return ok;
  }

 private:
  struct Frame {
    Value value;
    std::string anchor;
    std::optional<Value::Entry> pending_key;  // maps: the key waiting for its value
  };

  static int Line(const yaml_event_t& ev) { return static_cast<int>(ev.start_mark.line) + 1; }

  void Anchor(const unsigned char* a, const Value& v) {
    if (a) anchors_[reinterpret_cast<const char*>(a)] = v;
  }

  // Places a finished value into its parent (or as the document root).
  bool Push(Value v, const yaml_event_t& ev) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return true;
    }
    Frame& top = stack_.back();
    if (top.value.kind == Value::Kind::Seq) {
      top.value.items.push_back(std::move(v));
      return true;
    }
    if (!top.pending_key) {
      Value::Entry e;
      e.line = Line(ev);
      if (v.kind != Value::Kind::Scalar) {
        problems_.push_back({file_, e.line, "a map key must be a plain name"});
        return false;
      }
      e.key = std::move(v.text);
      if (repeated_ == RepeatedKeys::Refuse && top.value.Get(e.key)) {
        problems_.push_back({file_, e.line, fmt::format("key '{}' is given twice", e.key)});
        return false;
      }
      top.pending_key = std::move(e);
      return true;
    }
    top.pending_key->value = std::move(v);
    top.value.entries.push_back(std::move(*top.pending_key));
    top.pending_key.reset();
    return true;
  }

  const std::string& file_;
  Problems& problems_;
  RepeatedKeys repeated_;
  std::vector<Frame> stack_;
  Value root_;
  std::map<std::string, Value> anchors_;
};

}  // namespace

bool ParseYaml(const std::string& text, const std::string& file, Value* out, Problems& problems,
               RepeatedKeys repeated) {
  *out = Value{};
  TreeBuilder builder(file, problems, repeated);
  return builder.Build(text, out);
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
