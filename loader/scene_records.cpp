/*
 * Parsing and splicing are two passes over plain records. The first turns Value trees into object
 * lists: ParseSceneHeader, ParsePiece and ParseObjectList all go through ParseList, which passes
 * ordinary entries to ParseObject, which calls ParseList again for children. Include entries are
 * only noted at that stage. ExpandIncludes then obtains each included piece through a callback,
 * expands it recursively, fills in its placeholders and attaches the additions. Both passes append
 * to a Problems list and carry on with defaults or skipped entries, so one run can report several
 * mistakes, and the records are complete only if that list gained nothing.
 */
#include "loader/scene_records.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

namespace qm {

namespace {

// Handed down the recursive parse so that each level can report against the file being read. It
// holds only references, so the file pointer, registry and problem list must outlive it, and
// `file` must not be null because Report dereferences it.
struct Ctx {
  const std::shared_ptr<const std::string>& file;
  const ComponentRegistry& registry;
  Problems& out;
  void Report(int line, std::string msg) const { out.push_back({*file, line, std::move(msg)}); }
};

// Reports the keys of `map` that are not in `known`.
void CheckKeys(const Value& map, std::initializer_list<std::string_view> known, const Ctx& c,
               std::string_view where) {
  // Unknown keys are reported but do not stop the caller, so the known keys of the same map are
  // still parsed.
  for (const auto& e : map.entries)
    if (std::find(known.begin(), known.end(), e.key) == known.end())
      c.Report(e.line, fmt::format("unknown key '{}' in {}", e.key, where));
}

// Appends the valid entries in list order. A faulty entry is reported and dropped on its own, so
// the entries after it are still checked.
void ParseComponents(const Value& list, ObjectRecord& o, const Ctx& c) {
  if (!list.IsSeq()) {
    c.Report(list.line, fmt::format("'components' of '{}' must be a list", o.name));
    return;
  }
  for (const Value& item : list.items) {
    if (!item.IsMap()) {
      c.Report(item.line, fmt::format("a component of '{}' must be a map with 'type'", o.name));
      continue;
    }
    CheckKeys(item, {"type", "fields"}, c, fmt::format("a component of '{}'", o.name));
    const Value* type = item.Get("type");
    if (!type || !type->IsScalar()) {
      c.Report(item.line, fmt::format("a component of '{}' has no 'type'", o.name));
      continue;
    }
    if (!c.registry.Find(type->text)) {
      c.Report(type->line, fmt::format("unknown component type '{}' on '{}'", type->text, o.name));
      continue;
    }
    ComponentRecord r{type->text, false, item.line, {}};
    // Fields are kept as a raw Value; their names and types are not checked here. Anything other
    // than a map or null drops the whole component, so a stored record never carries a list or a
    // scalar as its fields.
    if (const Value* f = item.Get("fields")) {
      if (!f->IsMap() && !f->IsNull()) {
        c.Report(f->line, fmt::format("'fields' of {} on '{}' must be a map", type->text, o.name));
        continue;
      }
      r.fields = *f;
    }
    o.components.push_back(std::move(r));
  }
}

// A short-key component: `key: {fields}`.
void ShortComponent(const Value& v, std::string_view key, std::string type, ObjectRecord& o,
                    const Ctx& c) {
  // Null is accepted so that a bare `button:` still creates the component, with no fields given.
  // The type is not looked up in the registry here, unlike in ParseComponents, because callers
  // pass fixed names.
  if (!v.IsMap() && !v.IsNull()) {
    c.Report(v.line, fmt::format("'{}' of '{}' must be a map of fields", key, o.name));
    return;
  }
  o.components.push_back({std::move(type), false, v.line, v});
}

// ParseList and ParseObject call each other, so one of them has to be declared ahead.
ObjectRecord ParseObject(const Value& v, const Ctx& c);

void ParseList(const Value& list, std::vector<ObjectRecord>& out, const Ctx& c) {
  if (!list.IsSeq()) {
    c.Report(list.line, "an object list must be a list");
    return;
  }
  out.reserve(list.items.size());
  for (const Value& item : list.items) {
    // The 'include' key alone decides what kind of entry this is. An entry with both 'include' and
    // 'name' is therefore an include, and its 'name' is reported as an unknown key.
    if (item.IsMap() && item.Get("include")) {
      CheckKeys(item, {"include", "add", "with"}, c, "an include entry");
      const Value* inc = item.Get("include");
      if (!inc->IsScalar() || inc->text.empty()) {
        c.Report(inc->line, "'include' must name a file relative to the content folder");
        continue;
      }
      ObjectRecord r;
      r.file = c.file;
      r.line = inc->line;
      r.include = inc->text;
      if (const Value* with = item.Get("with")) {
        if (with->IsMap())
          r.with = *with;
        else
          c.Report(with->line, "'with' must map names to the values a piece takes for ${name}");
      }
      if (const Value* add = item.Get("add")) {
        if (!add->IsMap()) {
          c.Report(add->line, "'add' must map object names of the included file to object lists");
        } else {
          // Added objects go through the same parser, so they may contain includes of their own.
          // Whether the target name exists can only be checked in Expand, once the piece's objects
          // are known.
          for (const Value::Entry& e : add->entries) {
            AdditionRecord a;
            a.under = e.key;
            a.line = e.line;
            ParseList(e.value, a.objects, c);
            r.additions.push_back(std::move(a));
          }
        }
      }
      out.push_back(std::move(r));
      continue;
    }
    if (!item.IsMap()) {
      c.Report(item.line, fmt::format("an object must be a map, not {}", item.Describe()));
      continue;
    }
    out.push_back(ParseObject(item, c));
  }
}

// Reads a vector, or a single number where a flag allows it: a scale of 2 gives {2, 2, 2} and a
// rotation of 90 gives {0, 0, 90}. With both flags false, as for position, a lone number is
// reported. After a report the result is `def`, so the object keeps a usable value.
Vec3 ReadVec(const Value& v, std::string_view key, const ObjectRecord& o, const Ctx& c, Vec3 def,
             bool scalar_is_uniform, bool scalar_is_z) {
  if (v.IsScalar()) {
    if (auto f = v.AsFloat()) {
      if (scalar_is_uniform) return {*f, *f, *f};
      if (scalar_is_z) return {0, 0, *f};
    }
  } else if (auto p = v.AsVec3(def.z)) {
    return *p;
  }
  c.Report(v.line, fmt::format("'{}' of '{}' must be [x, y] or [x, y, z]{}, not {}", key, o.name,
                               scalar_is_uniform ? " or one number"
                               : scalar_is_z     ? " or one angle (z)"
                                                 : "",
                               v.Describe()));
  return def;
}

ObjectRecord ParseObject(const Value& v, const Ctx& c) {
  ObjectRecord o;
  o.file = c.file;
  o.line = v.line;
  // The name is fetched before the loop so that messages about other keys can quote it even when
  // 'name' is written last.
  const Value* name = v.Get("name");
  if (!name || !name->IsScalar() || name->text.empty()) {
    c.Report(v.line, "an object has no 'name'");
  } else {
    o.name = name->text;
  }
  // Entries are handled in file order, and component keys append as they are met, so the order of
  // o.components follows the order of the keys in the file.
  for (const auto& e : v.entries) {
    const Value& x = e.value;
    const std::string& k = e.key;
    if (k == "name") {
    } else if (k == "position") {
      o.position = ReadVec(x, k, o, c, {}, false, false);
    } else if (k == "rotation") {
      o.rotation = ReadVec(x, k, o, c, {}, false, true);
    } else if (k == "scale") {
      o.scale = ReadVec(x, k, o, c, {1, 1, 1}, true, false);
    } else if (k == "alpha") {
      if (auto f = x.AsFloat())
        o.alpha = *f;
      else
        c.Report(x.line, fmt::format("'alpha' of '{}' must be a number", o.name));
    } else if (k == "active" || k == "unique_children") {
      auto b = x.AsBool();
      if (!b)
        c.Report(x.line, fmt::format("'{}' of '{}' must be true or false", k, o.name));
      else
        (k == "active" ? o.active : o.unique_children) = *b;
    } else if (k == "space") {
      if (x.IsScalar() && x.text == "ui")
        o.space = Space::UI;
      else if (x.IsScalar() && x.text == "world")
        o.space = Space::World;
      else
        c.Report(x.line, fmt::format("'space' of '{}' must be ui or world", o.name));
    } else if (k == "sprite") {
      ShortComponent(x, k, "Sprite", o, c);
    } else if (k == "label") {
      ShortComponent(x, k, "Label", o, c);
    } else if (k == "tap2d") {
      ShortComponent(x, k, "TapArea2D", o, c);
    } else if (k == "tap3d") {
      ShortComponent(x, k, "TapArea3D", o, c);
    } else if (k == "button") {
      ShortComponent(x, k, "Button", o, c);
    } else if (k == "contact") {
      ShortComponent(x, k, "ContactArea", o, c);
    } else if (k == "toggle") {
      ShortComponent(x, k, "Toggle", o, c);
    } else if (k == "toggle_group") {
      ShortComponent(x, k, "ToggleGroup", o, c);
    } else if (k == "text_field") {
      ShortComponent(x, k, "TextField", o, c);
    } else if (k == "scroll_view") {
      ShortComponent(x, k, "ScrollView", o, c);
    } else if (k == "tweens") {
      if (!x.IsSeq()) {
        c.Report(x.line, fmt::format("'tweens' of '{}' must be a list", o.name));
        continue;
      }
      // Each tween becomes its own component; "a tween" only serves as the key quoted in messages.
      for (const Value& t : x.items) ShortComponent(t, "a tween", "Tween", o, c);
    } else if (k == "sprites") {
      // The list of names alone, or the switcher's fields.
      ComponentRecord r{"", true, x.line, {}};
      // A bare list is wrapped in a map, so `sprites: [a, b]` is stored as the fields {sprites:
      // [a, b]} and both spellings reach later code as a map. The type stays empty because the
      // choice of switcher depends on the space, which may be inherited and is not settled here.
      if (x.IsSeq()) {
        r.fields.kind = Value::Kind::Map;
        r.fields.line = x.line;
        r.fields.entries.push_back({"sprites", e.line, x});
      } else if (x.IsMap()) {
        r.fields = x;
      } else {
        c.Report(x.line, fmt::format("'sprites' of '{}' must be a list of sprite names", o.name));
        continue;
      }
      o.components.push_back(std::move(r));
    } else if (k == "components") {
      ParseComponents(x, o, c);
    } else if (k == "children") {
      ParseList(x, o.children, c);
    } else {
      c.Report(e.line, fmt::format("unknown key '{}' on object '{}'", k, o.name));
    }
  }
  return o;
}

}  // namespace

std::vector<ObjectRecord> ParseObjectList(const Value& list,
                                          const std::shared_ptr<const std::string>& file,
                                          const ComponentRegistry& registry, Problems& out) {
  std::vector<ObjectRecord> objects;
  ParseList(list, objects, Ctx{file, registry, out});
  return objects;
}

PieceRecord ParsePiece(const Value& root, const std::shared_ptr<const std::string>& file,
                       const ComponentRegistry& registry) {
  PieceRecord p;
  // The context writes straight into p.problems, so the problems travel with the piece and Expand
  // can pass them on wherever it is included.
  Ctx c{file, registry, p.problems};
  if (!root.IsMap()) {
    c.Report(root.line, "a shared piece must be a map with 'objects'");
    return p;
  }
  CheckKeys(root, {"objects"}, c, "a shared piece");
  if (const Value* objs = root.Get("objects"))
    ParseList(*objs, p.objects, c);
  else
    c.Report(root.line, "a shared piece has no 'objects'");
  return p;
}

void ParseSceneHeader(const Value& root, const std::shared_ptr<const std::string>& file,
                      const ComponentRegistry& registry, SceneRecord& out,
                      std::vector<ObjectRecord>& raw_objects) {
  Ctx c{file, registry, out.problems};
  out.file = *file;
  if (!root.IsMap()) {
    c.Report(root.line, "a scene file must be a map with 'scene' and 'objects'");
    return;
  }
  CheckKeys(root, {"scene", "camera", "objects"}, c, "a scene file");
  // The caller must set out.name before the call: it is the name the file is held to and is not
  // overwritten. If it is "intro" and the file says `scene: outro`, that is reported and parsing
  // continues.
  const Value* name = root.Get("scene");
  if (!name || !name->IsScalar()) {
    c.Report(root.line, "a scene file has no 'scene' name");
  } else if (name->text != out.name) {
    c.Report(name->line, fmt::format("scene '{}' must be written in a file named {}.yaml",
                                     name->text, name->text));
  }
  if (const Value* cam = root.Get("camera")) {
    if (!cam->IsMap()) {
      c.Report(cam->line, "'camera' must be a map");
    } else {
      CheckKeys(*cam, {"position", "ortho_size"}, c, "the camera");
      if (const Value* p = cam->Get("position")) {
        if (auto v = p->AsVec3(-10))
          out.camera.position = *v;
        else
          c.Report(p->line, "the camera's 'position' must be [x, y] or [x, y, z]");
      }
      if (const Value* s = cam->Get("ortho_size")) {
        auto f = s->AsFloat();
        // Zero and negative sizes are refused along with non-numbers, and the camera then keeps
        // the size it already had.
        if (f && *f > 0)
          out.camera.ortho_size = *f;
        else
          c.Report(s->line, "the camera's 'ortho_size' must be a positive number");
      }
    }
  }
  if (const Value* objs = root.Get("objects")) ParseList(*objs, raw_objects, c);
}

namespace {

// Checks the object itself before its children, so a parent wins over a descendant of the same
// name. The pointer leads into the tree and goes stale if the vector holding that object grows.
ObjectRecord* FindRecord(ObjectRecord& o, std::string_view name) {
  if (o.name == name) return &o;
  for (ObjectRecord& c : o.children)
    if (ObjectRecord* f = FindRecord(c, name)) return f;
  return nullptr;
}

// Puts the include's values in for "${key}": a scalar that is exactly "${key}" becomes the value
// (a list, say); a key inside a longer text is replaced by the value's text. What is left unknown
// is reported at the include's line.
struct Substitution {
  const Value& with;
  const std::string& file;
  int line;
  Problems& out;

  const Value* Find(std::string_view key) const { return with.IsMap() ? with.Get(key) : nullptr; }
  // Replaces placeholders from left to right, editing `t` in place. With n = 3, "btn_${n}_on" has
  // `at` 4 and `end` 7, so the key is "n" and the result "btn_3_on". An unclosed "${" is left as
  // it stands. The first key without a scalar value is reported and ends the work, leaving earlier
  // replacements in place.
  bool Text(std::string& t) const {
    size_t at = 0;
    while ((at = t.find("${", at)) != std::string::npos) {
      const size_t end = t.find('}', at);
      if (end == std::string::npos) break;
      const std::string key = t.substr(at + 2, end - at - 2);
      const Value* v = Find(key);
      if (!v || !v->IsScalar()) {
        out.push_back(
            {file, line,
             fmt::format("include: no text value for '${{{}}}' (give it under 'with')", key)});
        return false;
      }
      t.replace(at, end - at + 1, v->text);
      // Stepping past the inserted text keeps a value that itself contains "${" from being
      // expanded again here, which could otherwise loop forever.
      at += v->text.size();
    }
    return true;
  }
  void In(Value& v) const {
    // Requiring the first '}' to be the last character separates "${a}" from "${a}-${b}", which
    // must be handled as text. The length test excludes "${}", which has no key.
    if (v.IsScalar() && v.text.size() > 3 && v.text.rfind("${", 0) == 0 && v.text.back() == '}' &&
        v.text.find('}') == v.text.size() - 1) {
      if (const Value* w = Find(std::string_view(v.text).substr(2, v.text.size() - 3))) {
        // The piece's line is kept so that later problems with this value point to where it is
        // used. The inserted value is not searched again at this level, but an enclosing include
        // will visit it, so `with` values can pass an outer placeholder through.
        const int keep_line = v.line;
        v = *w;
        v.line = keep_line;
        return;
      }
    }
    // A lone placeholder with no value also ends up here, and Text reports it. Map keys are not
    // substituted, only their values.
    if (v.IsScalar()) Text(v.text);
    for (Value& i : v.items) In(i);
    for (Value::Entry& e : v.entries) In(e.value);
  }
  // Only names and component fields take placeholders. Position, alpha and the like were already
  // converted while parsing.
  void In(ObjectRecord& o) const {
    Text(o.name);
    for (ComponentRecord& c : o.components) In(c.fields);
    for (ObjectRecord& ch : o.children) In(ch);
  }
};

// Appends the expanded form of `raw` to `into`. `raw` is left untouched because a cached piece may
// be expanded many times. `count` is shared by the whole recursion, and once it passes the limit
// each level returns early with a partial result.
void Expand(const std::vector<ObjectRecord>& raw, const PieceSource& pieces,
            std::vector<std::string>& stack, Problems& out, size_t* count,
            std::vector<ObjectRecord>& into) {
  for (const ObjectRecord& r : raw) {
    if (*count > kMaxSceneObjects) return;  // reported once, where the limit was passed
    if (r.include.empty()) {
      ObjectRecord copy = r;
      copy.children.clear();
      Expand(r.children, pieces, stack, out, count, copy.children);
      // Without this check, the parent of the object that passed the limit would count itself too
      // and report the limit a second time.
      if (*count > kMaxSceneObjects) return;
      if (++*count > kMaxSceneObjects) {
        out.push_back({*r.file, r.line,
                       fmt::format("the scene holds more than {} objects with its includes",
                                   kMaxSceneObjects)});
        return;
      }
      into.push_back(std::move(copy));
      continue;
    }
    // Checked before the piece is requested. With a stack of a, b, including a again gives "a -> b
    // -> a". Only files currently being expanded count, so including one piece twice side by side
    // is allowed.
    if (std::find(stack.begin(), stack.end(), r.include) != stack.end()) {
      std::string chain;
      for (const auto& s : stack) chain += s + " -> ";
      out.push_back({*r.file, r.line,
                     fmt::format("include cycle: '{}' ({}{})", r.include, chain, r.include)});
      continue;
    }
    if (stack.size() > static_cast<size_t>(kMaxIncludeDepth)) {
      out.push_back({*r.file, r.line,
                     fmt::format("include: '{}' would nest includes deeper than {} files",
                                 r.include, kMaxIncludeDepth)});
      continue;
    }
    auto piece = pieces(r.include);
    if (!piece) {
      out.push_back({*r.file, r.line, fmt::format("included file '{}' not found", r.include)});
      continue;
    }
    out.insert(out.end(), piece->problems.begin(), piece->problems.end());
    stack.push_back(r.include);
    std::vector<ObjectRecord> expanded;
    Expand(piece->objects, pieces, stack, out, count, expanded);
    // The pop comes before the early return so that the caller's stack is left as it was. It also
    // comes before the additions, which belong to the including file and may include this same
    // piece again.
    stack.pop_back();
    if (*count > kMaxSceneObjects) return;
    // Substitution runs before the additions are attached, so 'add' must use names as they read
    // after substitution, and placeholders inside added objects are left for an enclosing include
    // to fill.
    const Substitution subst{r.with, *r.file, r.line, out};
    for (ObjectRecord& o : expanded) subst.In(o);
    for (const AdditionRecord& a : r.additions) {
      ObjectRecord* under = nullptr;
      for (ObjectRecord& o : expanded)
        if ((under = FindRecord(o, a.under))) break;
      if (!under) {
        out.push_back(
            {*r.file, a.line,
             fmt::format("add: no object '{}' in included file '{}'", a.under, r.include)});
        continue;
      }
      // The objects join the tree at once, so a later addition of the same include can target one
      // added by an earlier one.
      Expand(a.objects, pieces, stack, out, count, under->children);
    }
    for (ObjectRecord& o : expanded) into.push_back(std::move(o));
  }
}

}  // namespace

// `count` must not be null and is added to rather than reset, so it has to start at zero for the
// limit to apply to one scene alone.
std::vector<ObjectRecord> ExpandIncludes(const std::vector<ObjectRecord>& raw,
                                         const PieceSource& pieces, std::vector<std::string>& stack,
                                         Problems& out, size_t* count) {
  std::vector<ObjectRecord> result;
  Expand(raw, pieces, stack, out, count, result);
  return result;
}

}  // namespace qm
