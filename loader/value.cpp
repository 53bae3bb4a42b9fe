/*
 * Reads YAML into a tree of Value nodes and converts single nodes to numbers, vectors and colours.
 * ParseYamlFile checks and loads a file, ParseYaml checks the size of the text, and TreeBuilder
 * turns the parser's events into nodes, keeping the open lists and maps on a stack until their end
 * event. The tree is handed over if the whole text was read; a failure stops the reading and adds
 * a problem. The conversions report nothing: they return an empty optional, and the caller words
 * the problem, with Describe for what was found.
 */
#include "loader/value.h"

#include <fmt/format.h>
#include <yaml.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/graphics.h"

namespace qm {

// Returns the first match, which decides the result when repeated keys were let through. The
// pointer reaches into `entries`, so it lasts as long as that vector is left unchanged.
const Value* Value::Get(std::string_view key) const {
  if (kind != Kind::Map) return nullptr;
  for (const auto& e : entries)
    if (e.key == key) return &e.value;
  return nullptr;
}

// The whole text must be a decimal number in the range of int: "12px" and "1.5" stop before the
// end and are refused, as is a value too large. A quoted number counts as text.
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
  // strtof stops at the first character it cannot use, so "1.5m" leaves `end` at the m and is
  // refused.
  if (end != text.c_str() + text.size()) return std::nullopt;
  return v;
}

std::optional<bool> Value::AsBool() const {
  if (kind != Kind::Scalar || quoted) return std::nullopt;
  if (text == "true") return true;
  if (text == "false") return false;
  return std::nullopt;
}

// Two numbers take `z_default` as their third: [1, 2] with 5 gives (1, 2, 5).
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

// Quoted text is accepted here, unlike for numbers, because in YAML a bare # after a space starts
// a comment. A list gives components from 0 to 1, with alpha 1 when there are three.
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
// text. Anchors and aliases copy the anchored value. The nesting depth and what aliases copy are
// counted as events arrive, so a hostile text stops at its limit without being read further (the
// library's cost per token grows with the flow depth it holds open).
class TreeBuilder {
 public:
  TreeBuilder(const std::string& text, const std::string& file, Problems& problems,
              RepeatedKeys repeated)
      : text_(text), file_(file), problems_(problems), repeated_(repeated) {}

  // Meant for one call per builder, since the stack, the anchors and the counts are not reset.
  // `out` is written on success alone.
  bool Build(Value* out) {
    yaml_parser_t parser;
    if (!yaml_parser_initialize(&parser)) {
      problems_.push_back({file_, 0, "cannot start the YAML reader"});
      return false;
    }
    // The parser reads from this buffer without copying it, so `text_` must stay in place until
    // the parser is deleted.
    yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text_.data()),
                                 text_.size());
    bool ok = true, done = false, have_root = false;
    while (ok && !done) {
      yaml_event_t ev;
      // A failed call leaves no event to free, so this break may skip yaml_event_delete. The
      // breaks inside the switch leave the switch alone, and the event is still freed after a
      // refusal.
      if (!yaml_parser_parse(&parser, &ev)) {
        problems_.push_back(
            {file_, ErrorLine(parser),
             fmt::format("YAML syntax: {}", parser.problem ? parser.problem : "?")});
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
          if (!Count(ev)) {
            ok = false;
            break;
          }
          Built b;
          b.value.line = Line(ev);
          const std::string_view t(reinterpret_cast<const char*>(ev.data.scalar.value),
                                   ev.data.scalar.length);
          const bool plain = ev.data.scalar.style == YAML_PLAIN_SCALAR_STYLE;
          // Quotes make the difference: null is nothing, while "null" in quotes is a text. Other
          // plain words, true and numbers included, stay text until a conversion asks for them.
          if (plain && (t.empty() || t == "~" || t == "null" || t == "Null" || t == "NULL")) {
            b.value.kind = Value::Kind::Null;
          } else {
            b.value.kind = Value::Kind::Scalar;
            b.value.text = t;
            b.value.quoted = !plain;
          }
          b.size = kNodeBytes + t.size();
          // The copy is taken before Push moves the value away. An anchor name used again replaces
          // the earlier value.
          if (ev.data.scalar.anchor)
            anchors_[reinterpret_cast<const char*>(ev.data.scalar.anchor)] = b;
          ok = Push(std::move(b), ev);
          break;
        }
        case YAML_SEQUENCE_START_EVENT:
        case YAML_MAPPING_START_EVENT: {
          // The stack holds the levels already open, so this refuses the one that would go past
          // the limit.
          if (stack_.size() >= static_cast<size_t>(kMaxYamlDepth)) {
            problems_.push_back(
                {file_, Line(ev),
                 fmt::format("lists and maps nest deeper than {} levels", kMaxYamlDepth)});
            ok = false;
            break;
          }
          if (!Count(ev)) {
            ok = false;
            break;
          }
          Frame f;
          f.built.value.kind =
              ev.type == YAML_SEQUENCE_START_EVENT ? Value::Kind::Seq : Value::Kind::Map;
          f.built.value.line = Line(ev);
          f.built.size = kNodeBytes;
          f.built.height = 1;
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
          // An anchor is kept once its list or map is complete, so an alias inside cannot refer to
          // the value being built, and no cycle can arise. It must precede Push, which moves the
          // value out.
          if (!f.anchor.empty()) ok = Keep(f.anchor, f.built, ev);
          ok = ok && Push(std::move(f.built), ev);
          break;
        }
        case YAML_ALIAS_EVENT:
          ok = Alias(ev);
          break;
        default:
          break;
      }
      // The type has to be read before yaml_event_delete clears the event.
      if (ev.type == YAML_DOCUMENT_END_EVENT) have_root = true;
      yaml_event_delete(&ev);
    }
    yaml_parser_delete(&parser);
    if (ok) *out = std::move(root_);
    return ok;
  }

 private:
  // What a node costs beside its text, for the alias budget.
  static constexpr size_t kNodeBytes = sizeof(Value);

  // A finished value with its height (levels of lists and maps it holds, itself included) and
  // its size in bytes (nodes and texts), so an alias knows what it would add before copying.
  struct Built {
    Value value;
    // 0 for a scalar, 1 for a flat or empty list, 2 for [[1]].
    int height = 0;
    size_t size = 0;
  };

  struct Frame {
    Built built;
    std::string anchor;
    std::optional<Value::Entry> pending_key;  // maps: the key waiting for its value
  };

  // The library counts lines from 0, problems from 1.
  static int Line(const yaml_event_t& ev) { return static_cast<int>(ev.start_mark.line) + 1; }

  // The line of a reading error. The library leaves the mark unset for bytes that are not UTF-8
  // (it gives their offset instead), so that line is counted here.
  int ErrorLine(const yaml_parser_t& parser) const {
    if (parser.error == YAML_READER_ERROR) {
      const size_t end = std::min(parser.problem_offset, text_.size());
      return 1 + static_cast<int>(std::count(text_.begin(), text_.begin() + end, '\n'));
    }
    return static_cast<int>(parser.problem_mark.line) + 1;
  }

  // Counts a value written in the file.
  bool Count(const yaml_event_t& ev) {
    if (++values_ <= kMaxYamlValues) return true;
    problems_.push_back(
        {file_, Line(ev), fmt::format("more than {} values in one file", kMaxYamlValues)});
    return false;
  }

  // Keeps an anchored value for its aliases; the copy counts against what aliases may copy.
  bool Keep(const std::string& name, const Built& b, const yaml_event_t& ev) {
    if (!Charge(b.size, name, ev)) return false;
    anchors_[name] = b;
    return true;
  }

  // The sum runs over the whole file: an anchored list of 1 MB with three aliases costs 4 MB, one
  // for the kept copy and three for its uses.
  bool Charge(size_t bytes, const std::string& name, const yaml_event_t& ev) {
    alias_bytes_ += bytes;
    if (alias_bytes_ <= kMaxYamlAliasBytes) return true;
    problems_.push_back({file_, Line(ev),
                         fmt::format("'{}': anchors and aliases copy more than {} MB in all", name,
                                     kMaxYamlAliasBytes / (1024 * 1024))});
    return false;
  }

  bool Alias(const yaml_event_t& ev) {
    const std::string name = reinterpret_cast<const char*>(ev.data.alias.anchor);
    auto it = anchors_.find(name);
    if (it == anchors_.end()) {
      problems_.push_back({file_, Line(ev), fmt::format("unknown alias '*{}'", name)});
      return false;
    }
    if (++aliases_ > kMaxYamlAliases) {
      problems_.push_back(
          {file_, Line(ev), fmt::format("more than {} aliases in one file", kMaxYamlAliases)});
      return false;
    }
    const Built& a = it->second;
    // Charged before the copy below is made, so a refused alias costs no memory. Sizes include
    // what earlier aliases brought in, so lists that double through aliases of aliases are counted
    // in full.
    if (!Charge(a.size, "*" + name, ev)) return false;
    // With two levels open, an alias of height 3 would reach level 5.
    if (stack_.size() + static_cast<size_t>(a.height) > static_cast<size_t>(kMaxYamlDepth)) {
      problems_.push_back({file_, Line(ev),
                           fmt::format("alias '*{}': lists and maps nest deeper than {} levels",
                                       name, kMaxYamlDepth)});
      return false;
    }
    Built b = a;
    // The top node alone takes the alias's line; the nodes inside keep the lines where they were
    // written.
    b.value.line = Line(ev);
    return Push(std::move(b), ev);
  }

  // Places a finished value into its parent (or as the document root).
  bool Push(Built b, const yaml_event_t& ev) {
    if (stack_.empty()) {
      root_ = std::move(b.value);
      return true;
    }
    Built& top = stack_.back().built;
    // Size and height pass from child to parent here, so they are complete by the time the parent
    // closes and may be kept as an anchor.
    top.size += b.size;
    top.height = std::max(top.height, b.height + 1);
    if (top.value.kind == Value::Kind::Seq) {
      top.value.items.push_back(std::move(b.value));
      return true;
    }
    auto& pending = stack_.back().pending_key;
    // In a map the values arrive in turn as key and value; an empty `pending` means this one is a
    // key.
    if (!pending) {
      Value::Entry e;
      e.line = Line(ev);
      if (b.value.kind != Value::Kind::Scalar) {
        problems_.push_back({file_, e.line, "a map key must be a plain name"});
        return false;
      }
      e.key = std::move(b.value.text);
      // Compares with the finished entries of this map alone, so the same key may appear in a
      // nested one.
      if (repeated_ == RepeatedKeys::Refuse && top.value.Get(e.key)) {
        problems_.push_back({file_, e.line, fmt::format("key '{}' is given twice", e.key)});
        return false;
      }
      pending = std::move(e);
      return true;
    }
    pending->value = std::move(b.value);
    top.value.entries.push_back(std::move(*pending));
    pending.reset();
    return true;
  }

  // The text, the file name and the problem list belong to the caller and must outlive the
  // builder.
  const std::string& text_;
  const std::string& file_;
  Problems& problems_;
  RepeatedKeys repeated_;
  std::vector<Frame> stack_;
  Value root_;
  std::map<std::string, Built> anchors_;
  size_t values_ = 0;
  size_t aliases_ = 0;
  size_t alias_bytes_ = 0;
};

std::string FileTooLarge(uintmax_t size) {
  return fmt::format("the file is {} bytes; a content file holds at most {} MB", size,
                     kMaxYamlFileBytes / (1024 * 1024));
}

}  // namespace

// `out` is reset first, so after a failure it holds a default Value and not an earlier tree.
bool ParseYaml(const std::string& text, const std::string& file, Value* out, Problems& problems,
               RepeatedKeys repeated) {
  *out = Value{};
  if (text.size() > kMaxYamlFileBytes) {
    problems.push_back({file, 0, FileTooLarge(text.size())});
    return false;
  }
  TreeBuilder builder(text, file, problems, repeated);
  return builder.Build(out);
}

bool ParseYamlFile(const std::filesystem::path& path, const std::string& rel, Value* out,
                   Problems& problems) {
  // Binary mode keeps the bytes as they are on disk.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    problems.push_back({rel, 0, "file not found or not readable"});
    return false;
  }
  std::error_code ec;
  // Asking for the size first avoids loading a file that is too large. If the size cannot be had,
  // the file is read and ParseYaml applies the same limit to the text.
  const auto size = std::filesystem::file_size(path, ec);
  if (!ec && size > kMaxYamlFileBytes) {
    problems.push_back({rel, 0, FileTooLarge(size)});
    return false;
  }
  std::ostringstream s;
  s << in.rdbuf();
  return ParseYaml(s.str(), rel, out, problems);
}

}  // namespace qm
