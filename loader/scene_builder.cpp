/*
 * Turns a parsed scene record into live objects in passes whose order matters. BuildObject first
 * creates the objects depth first and binds their components; FieldBinder copies plain values at
 * once but queues references and event calls. The queue runs when the whole tree exists, so a name
 * may refer to an object that comes later in the file. The verify checks follow, as they read the
 * finished links. Ready callbacks run last, and only if the build added no problems. BuildState
 * holds the queues, the name index and the problem list for the length of one BuildScene call.
 */
#include "loader/scene_builder.h"

#include <fmt/format.h>

#include <set>
#include <unordered_map>

#include "loader/binder.h"
#include "loader/text_files.h"

namespace qm {

namespace {

// Shared by all binders of one build. Entries stay in the order in which the objects were built,
// and the queues run as deferred, then verify, then ready.
struct BuildState {
  const BuildInputs& in;
  Problems& out;
  Scene& scene;
  // The keys are views of the names inside the objects, so an object must stay alive and keep its
  // name while this map is in use.
  std::unordered_map<std::string_view, std::vector<Object*>> by_name;
  std::vector<Object*> order;  // every object, depth first
  std::vector<std::function<void()>> deferred;
  std::vector<std::function<void()>> ready;
  std::vector<std::function<void(SceneCheck&)>> verify;
  std::set<const ObjectRecord*> unique_checked;

  void Report(const std::string& file, int line, std::string msg) {
    out.push_back({file, line, std::move(msg)});
  }

  // Finds the object a reference names: "Name" or "Parent/Child/...". Reports and returns null
  // when it names nothing or more than one object.
  Object* Resolve(std::string_view path, const std::string& file, int line, std::string_view what,
                  bool report = true) {
    // The candidates narrow with each segment. For "Menu/Close" the first segment collects the
    // objects called Menu at any depth, and the second keeps only their direct children called
    // Close. Two Menus with a single Close between them still resolve; two Closes are ambiguous.
    std::vector<Object*> cands;
    size_t start = 0;
    bool first = true;
    while (true) {
      const size_t slash = path.find('/', start);
      const std::string_view seg = path.substr(
          start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
      if (first) {
        auto it = by_name.find(seg);
        if (it != by_name.end()) cands = it->second;
        first = false;
      } else {
        std::vector<Object*> next;
        for (Object* c : cands)
          for (const auto& ch : c->children())
            if (ch->name() == seg) next.push_back(ch.get());
        cands = std::move(next);
      }
      if (slash == std::string_view::npos) break;
      start = slash + 1;
    }
    if (cands.size() == 1) return cands[0];
    // Silent lookups come from BuiltSceneCheck::Find, which gets null both for no match and for
    // several.
    if (!report) return nullptr;
    if (cands.empty())
      Report(file, line, fmt::format("{}: '{}' names no object of the scene", what, path));
    else
      Report(file, line,
             fmt::format("{}: '{}' is ambiguous ({} objects match); write a path 'Parent/{}'", what,
                         path, cands.size(), path.substr(path.rfind('/') + 1)));
    return nullptr;
  }

  const TextEvent* FindText(std::string_view name) const {
    for (const auto& t : in.texts)
      if (t.event_name == name) return &t;
    return nullptr;
  }

  // Goes by the name the component itself returns. If an object has two components of a type, the
  // one attached first wins.
  static Component* ComponentOf(const Object& o, std::string_view type) {
    for (const auto& c : o.components())
      if (c->TypeName() == type) return c.get();
    return nullptr;
  }

  // Follows the depth-first order: a parent comes before its children, and an earlier sibling's
  // whole subtree before the next sibling. Moving objects in a scene file can therefore change
  // which component a call without an object name reaches.
  Component* FirstOfType(std::string_view type) const {
    for (Object* o : order)
      if (Component* c = ComponentOf(*o, type)) return c;
    return nullptr;
  }

  // Checks the record's direct children for repeated names (once per object).
  void CheckUniqueChildren(const ObjectRecord& r) {
    // The record's own flag and a component's UniqueChildNames may both ask for the same object;
    // only the first request gets past this line, so duplicates are not reported twice.
    if (!unique_checked.insert(&r).second) return;
    std::map<std::string_view, const ObjectRecord*> seen;
    for (const auto& ch : r.children) {
      // emplace leaves an existing entry alone, so for children A, B, A, A both later ones are
      // reported against the first A.
      auto [it, fresh] = seen.emplace(ch.name, &ch);
      if (!fresh)
        Report(*ch.file, ch.line,
               fmt::format("duplicate name '{}' among the children of '{}' (first at {}:{})",
                           ch.name, r.name, *it->second->file, it->second->line));
    }
  }
};

// The scene as Verify sees it: lookups without reports, and reports at a given line.
class BuiltSceneCheck : public SceneCheck {
 public:
  BuiltSceneCheck(BuildState& st, std::string file) : st_(st), file_(std::move(file)) {}
  Object* Find(std::string_view path) const override {
    return st_.Resolve(path, file_, 0, "", false);
  }
  const std::vector<Object*>& Objects() const override { return st_.order; }
  const std::vector<Object*>& Named(std::string_view name) const override {
    // Gives the returned reference something to refer to when no object has the name.
    static const std::vector<Object*> none;
    auto it = st_.by_name.find(name);
    return it == st_.by_name.end() ? none : it->second;
  }
  const std::string& SceneName() const override { return st_.scene.name(); }
  const std::vector<TextEvent>& Texts() const override { return st_.in.texts; }
  bool Known(NameKind kind, std::string_view name) const override {
    // Without a catalog each name counts as known.
    return !st_.in.catalog || st_.in.catalog->Has(kind, name);
  }
  void Report(int line, std::string message) override {
    st_.Report(file_, line, std::move(message));
  }

 private:
  BuildState& st_;
  std::string file_;
};

// Binds one map of fields to a component or to a record nested in it. A binder lives only while
// its Bind runs, so queued lambdas hold a pointer to the BuildState and their own copies of file
// and description, not this. What they fill is held by reference and must not move until the
// queues have run.
class FieldBinder : public Binder {
 public:
  FieldBinder(BuildState& st, const Value* fields, const ObjectRecord& obj, std::string where)
      : st_(st), fields_(fields), obj_(obj), where_(std::move(where)) {
    // With null fields, or fields that are no map, used_ stays empty; Take then finds nothing and
    // Finish reports nothing.
    if (fields_ && fields_->IsMap()) used_.assign(fields_->entries.size(), false);
  }

  // Reports every field the component's Bind did not name.
  void Finish() {
    // used_ runs parallel to the entries, and Take sets the flags. A misspelt field is claimed by
    // nobody and surfaces here, so this has to run after the last field has been bound.
    for (size_t i = 0; i < used_.size(); ++i)
      if (!used_[i])
        Report(fields_->entries[i].line,
               fmt::format("unknown field '{}' in {}", fields_->entries[i].key, where_));
  }

  // An absent field leaves v alone, so the component's default stands. A value of the wrong type
  // is reported and leaves v alone too.
  void Field(std::string_view name, int& v) override {
    if (const Value* x = Take(name)) {
      if (auto i = x->AsInt())
        v = *i;
      else
        Bad(*x, name, "an integer");
    }
  }
  void Field(std::string_view name, float& v) override {
    if (const Value* x = Take(name)) {
      if (auto f = x->AsFloat())
        v = *f;
      else
        Bad(*x, name, "a number");
    }
  }
  void Field(std::string_view name, bool& v) override {
    if (const Value* x = Take(name)) {
      if (auto b = x->AsBool())
        v = *b;
      else
        Bad(*x, name, "true or false");
    }
  }
  void Field(std::string_view name, std::string& v) override {
    if (const Value* x = Take(name)) {
      if (!x->IsScalar()) return Bad(*x, name, "a text");
      // When Text returns nothing it has already reported why.
      if (auto s = Text(*x, name)) v = std::move(*s);
    }
  }
  void Field(std::string_view name, Vec2& v) override {
    if (const Value* x = Take(name)) {
      auto p = x->AsVec3();
      // The count is checked separately because a list of three numbers also parses as a vector
      // but must not pass for a Vec2.
      if (p && x->items.size() == 2)
        v = {p->x, p->y};
      else
        Bad(*x, name, "[x, y]");
    }
  }
  void Field(std::string_view name, Vec3& v) override {
    if (const Value* x = Take(name)) {
      // The present z stands in when the list has only two numbers: with a default of {1, 1, 1},
      // [2, 3] gives {2, 3, 1}.
      if (auto p = x->AsVec3(v.z))
        v = *p;
      else
        Bad(*x, name, "[x, y] or [x, y, z]");
    }
  }
  void Field(std::string_view name, Color& v) override {
    if (const Value* x = Take(name)) {
      if (auto c = x->AsColor())
        v = *c;
      else
        Bad(*x, name, "a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a] in 0..1");
    }
  }
  void Field(std::string_view name, std::vector<int>& v) override {
    Many(name, v, "a list of integers", [](const Value& x) { return x.AsInt(); });
  }
  void Field(std::string_view name, std::vector<float>& v) override {
    Many(name, v, "a list of numbers", [](const Value& x) { return x.AsFloat(); });
  }
  void Field(std::string_view name, std::vector<std::string>& v) override {
    Many(name, v, "a list of texts", [this, name](const Value& x) -> std::optional<std::string> {
      if (!x.IsScalar()) return std::nullopt;
      auto s = Text(x, name);
      return s ? s : std::optional<std::string>(std::string());  // a missing key is reported
    });
  }
  void Field(std::string_view name, std::vector<Vec3>& v) override {
    Many(name, v, "a list of [x, y, z]", [](const Value& x) { return x.AsVec3(); });
  }
  void Field(std::string_view name, std::vector<Color>& v) override {
    Many(name, v, "a list of colours", [](const Value& x) { return x.AsColor(); });
  }
  void Field(std::string_view name, TextEvent& v) override {
    if (const Value* x = Take(name)) {
      if (!x->IsScalar()) return Bad(*x, name, "a text event name");
      // Copies the event with its full name. Only the list overload below shortens scoped names.
      if (const TextEvent* t = Event(*x, name)) v = *t;
    }
  }
  void Field(std::string_view name, std::vector<TextEvent>& v) override {
    const Value* x = Take(name);
    if (!x) return;
    if (!x->IsSeq()) return Bad(*x, name, "a list of text event names");
    // The list in the file replaces the default instead of adding to it.
    v.clear();
    for (const Value& i : x->items) {
      if (!i.IsScalar()) {
        Bad(i, name, "a text event name");
        continue;
      }
      const TextEvent* t = Event(i, name);
      if (!t) continue;
      // A scoped event ("Stage01/Intro") is known in the scene by its last part ("Intro"), so
      // that every stage can have texts of the same names.
      TextEvent copy = *t;
      if (const size_t slash = copy.event_name.rfind('/'); slash != std::string::npos)
        copy.event_name.erase(0, slash + 1);
      // Shortening can make entries collide: "Stage01/Intro" and "Stage02/Intro" both become
      // "Intro", and the second is reported at its own line.
      for (const TextEvent& had : v)
        if (had.event_name == copy.event_name)
          Report(i.line, fmt::format("field '{}' of {}: two text events are called '{}' here", name,
                                     where_, copy.event_name));
      v.push_back(std::move(copy));
    }
  }

  void EnumIndex(std::string_view name, int& v,
                 const std::vector<std::string_view>& names) override {
    const Value* x = Take(name);
    if (!x) return;
    if (x->IsScalar())
      for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == x->text) {
          v = static_cast<int>(i);
          return;
        }
    std::string list;
    for (auto n : names) list += (list.empty() ? "" : ", ") + std::string(n);
    Bad(*x, name, "one of " + list);
  }

  void Ref(std::string_view name, Object*& v) override {
    const Value* x = Take(name);
    // A field written with a null value keeps the default and is no problem.
    if (!x || x->IsNull()) return;
    if (!x->IsScalar() || x->text.empty()) return Bad(*x, name, "an object name");
    Defer(*x, name, [&v](Object* o) { v = o; });
  }
  void Ref(std::string_view name, std::vector<Object*>& v) override {
    const Value* x = Take(name);
    if (!x) return;
    if (!x->IsSeq()) return Bad(*x, name, "a list of object names");
    // The list gets its full length now, so each object lands in the slot of its item whatever
    // happens to the others. A name that does not resolve leaves null there.
    v.assign(x->items.size(), nullptr);
    for (size_t i = 0; i < x->items.size(); ++i) {
      const Value& item = x->items[i];
      if (!item.IsScalar() || item.text.empty()) {
        Bad(item, name, "an object name");
        continue;
      }
      // Holds the list and an index, not a pointer to the element.
      Defer(item, name, [&v, i](Object* o) { v[i] = o; });
    }
  }

  void Events(std::string_view name, EventList& v) override {
    const Value* x = Take(name);
    if (!x || x->IsNull()) return;
    if (!x->IsSeq()) return Bad(*x, name, "a list of calls");
    auto calls = std::make_shared<std::vector<PendingCall>>();
    for (const Value& item : x->items) {
      PendingCall pc;
      // ParseCall has reported the faulty call; going on lets the remaining calls be checked in
      // the same run.
      if (!ParseCall(item, name, pc)) continue;
      calls->push_back(std::move(pc));
    }
    const std::string file = *obj_.file;
    const std::string what = fmt::format("call in '{}' of {}", name, where_);
    // Syntax, types, methods and arguments were checked above. What remains for the deferred pass
    // is finding the objects and components, which may not have been built yet.
    st_.deferred.push_back([this_st = &st_, calls, &v, file, what] {
      v = EventList{};
      for (const PendingCall& pc : *calls) {
        // The call is described with the argument as written in the file, such as "@key", while
        // the function bound below uses the looked-up text.
        EventCall call{
            pc.target, pc.method, pc.arg_written, nullptr,
            fmt::format("{}:{} ({} in scene '{}')", file, pc.line, what, this_st->scene.name())};
        if (pc.type) {
          Component* c = nullptr;
          if (pc.object.empty()) {
            c = this_st->FirstOfType(pc.type->name);
            if (!c)
              this_st->Report(file, pc.line,
                              fmt::format("{}: '{}.{}' but the scene has no {} component", what,
                                          pc.type->name, pc.method, pc.type->name));
          } else if (Object* o = this_st->Resolve(pc.object, file, pc.line, what)) {
            c = BuildState::ComponentOf(*o, pc.type->name);
            if (!c)
              this_st->Report(file, pc.line,
                              fmt::format("{}: object '{}' has no {} component", what, pc.object,
                                          pc.type->name));
          }
          if (!c) continue;
          // ParseCall refused unknown methods, so find has an entry to return here.
          const MethodFn& fn = pc.type->methods.find(pc.method)->second;
          // The function and argument are copied, but the component is a plain pointer, so the
          // call may only run while that component exists.
          call.fn = [fn, c, arg = pc.arg] { fn(*c, arg); };
        } else {
          Object* o = this_st->Resolve(pc.object, file, pc.line, what);
          if (!o) continue;
          // Anything but "true" or "false" was refused by ParseCall.
          const bool on = pc.arg == "true";
          call.fn = [o, on] { o->SetActive(on); };
        }
        v.Add(std::move(call));
      }
    });
  }

  void UniqueChildNames() override { st_.CheckUniqueChildren(obj_); }
  void OnReady(std::function<void()> fn) override { st_.ready.push_back(std::move(fn)); }
  void Verify(std::function<void(SceneCheck&)> fn) override {
    // The passed check is ignored and a new one is made with this object's file. An object from a
    // shared piece has its lines in the piece, so reports under the scene's file would point to
    // the wrong place.
    st_.verify.push_back([fn = std::move(fn), this_st = &st_, file = *obj_.file](SceneCheck&) {
      BuiltSceneCheck check(*this_st, file);
      fn(check);
    });
  }
  // Falls back to the object's line when the fields have no line of their own.
  int Line() const override { return fields_ && fields_->line ? fields_->line : obj_.line; }
  const std::string& File() const override { return *obj_.file; }

 protected:
  void RefComponent(std::string_view name, std::function<bool(Object*)> assign,
                    std::string_view type) override {
    const Value* x = Take(name);
    if (!x || x->IsNull()) return;
    if (!x->IsScalar() || x->text.empty()) return Bad(*x, name, "an object name");
    const std::string t(type);
    Defer(
        *x, name,
        [this_st = &st_, assign, t, file = *obj_.file, line = x->line, path = x->text](Object* o) {
          // assign returns false when the object lacks the wanted component, which is known only
          // after the object has been found.
          if (!assign(o))
            this_st->Report(file, line, fmt::format("object '{}' has no {} component", path, t));
        });
  }
  void RefComponents(std::string_view name, std::function<bool(const std::vector<Object*>&)> assign,
                     std::string_view type) override {
    const Value* x = Take(name);
    if (!x) return;
    if (!x->IsSeq()) return Bad(*x, name, "a list of object names");
    // A single malformed item drops the whole field before anything is queued.
    for (const Value& item : x->items)
      if (!item.IsScalar() || item.text.empty()) return Bad(item, name, "an object name");
    const std::string what = fmt::format("field '{}' of {}", name, where_);
    // x points into the scene record instead of being copied, so the record has to stay alive
    // until the deferred pass is over.
    st_.deferred.push_back(
        [this_st = &st_, x, assign, t = std::string(type), file = *obj_.file, what] {
          std::vector<Object*> objs;
          for (const Value& item : x->items) {
            Object* o = this_st->Resolve(item.text, file, item.line, what);
            // Resolve has reported the missing name. The names after it are not looked up in this
            // run.
            if (!o) return;
            objs.push_back(o);
          }
          if (assign(objs)) return;
          // A failed assign does not tell which object was at fault. Trying them one at a time
          // finds the items to blame and gives each report its own line.
          for (size_t i = 0; i < objs.size(); ++i)
            if (!assign({objs[i]}))
              this_st->Report(
                  file, x->items[i].line,
                  fmt::format("{}: object '{}' has no {} component", what, x->items[i].text, t));
        });
  }
  void ListOf(std::string_view name, std::function<void(size_t)> resize,
              std::function<void(size_t, Binder&)> each) override {
    const Value* x = Take(name);
    if (!x) return;
    if (!x->IsSeq()) return Bad(*x, name, "a list");
    // All elements exist before the first one is bound, since a nested Ref or Events keeps
    // references into them until the deferred pass; growing the list later could move them.
    resize(x->items.size());
    for (size_t i = 0; i < x->items.size(); ++i) {
      const Value& item = x->items[i];
      if (!item.IsMap()) {
        Bad(item, name, "a list of maps");
        continue;
      }
      // The description nests and counts from 1, so the element at index 0 appears as item 1 in
      // messages.
      FieldBinder sub(st_, &item, obj_, fmt::format("item {} of '{}' of {}", i + 1, name, where_));
      each(i, sub);
      // The outer binder only knows that the list itself was used; unknown fields inside an item
      // are caught by its own Finish.
      sub.Finish();
    }
  }
  void RecordOf(std::string_view name, std::function<void(Binder&)> each) override {
    const Value* x = Take(name);
    if (!x) return;
    if (!x->IsMap()) return Bad(*x, name, "a map");
    FieldBinder sub(st_, x, obj_, fmt::format("'{}' of {}", name, where_));
    each(sub);
    sub.Finish();
  }

 private:
  struct PendingCall {
    int line = 0;
    std::string target, method, arg, arg_written;
    std::string object;                   // object path; empty for a call to the first of a type
    const ComponentType* type = nullptr;  // null for an object method (SetActive)
  };

  void Report(int line, std::string msg) { st_.Report(*obj_.file, line, std::move(msg)); }

  // Returns a pointer into the record and marks the entry as used, even if its value later turns
  // out to be wrong, so a bad value is not reported as an unknown field too. Null means the field
  // is absent.
  const Value* Take(std::string_view name) {
    if (!fields_ || !fields_->IsMap()) return nullptr;
    for (size_t i = 0; i < fields_->entries.size(); ++i)
      if (fields_->entries[i].key == name) {
        used_[i] = true;
        return &fields_->entries[i].value;
      }
    return nullptr;
  }

  void Bad(const Value& x, std::string_view name, std::string_view expected) {
    Report(x.line, fmt::format("field '{}' of {} must be {}, not {}", name, where_, expected,
                               x.Describe()));
  }

  // A scalar as text, "@key" looked up in the string table ("@@" writes a literal "@").
  std::optional<std::string> Text(const Value& x, std::string_view name) {
    // Looks at the text as written in the scene file, before any table lookup; an empty result
    // means no fault.
    if (const std::string fault = TextFault(x.text); !fault.empty()) {
      Report(x.line, fmt::format("field '{}' of {}: the text {}", name, where_, fault));
      return std::nullopt;
    }
    // Has to come before the key lookup: "@@home" stands for the text "@home" and would otherwise
    // be taken for a key.
    if (x.text.size() >= 2 && x.text[0] == '@' && x.text[1] == '@') return x.text.substr(1);
    if (x.text.empty() || x.text[0] != '@') return x.text;
    // "@ok" looks up "ok".
    auto it = st_.in.strings.find(std::string_view(x.text).substr(1));
    if (it != st_.in.strings.end()) return it->second;
    Report(x.line, fmt::format("field '{}' of {}: string key '{}' is not in the {} string table",
                               name, where_, x.text, st_.in.lang));
    return std::nullopt;
  }

  const TextEvent* Event(const Value& x, std::string_view name) {
    const TextEvent* t = st_.FindText(x.text);
    if (!t)
      Report(x.line, fmt::format("field '{}' of {}: no text event '{}' in the {} texts", name,
                                 where_, x.text, st_.in.lang));
    return t;
  }

  template <class T, class F>
  void Many(std::string_view name, std::vector<T>& v, std::string_view expected, F conv) {
    const Value* x = Take(name);
    if (!x) return;
    if (!x->IsSeq()) return Bad(*x, name, expected);
    // Filled on the side and moved over at the end, so one bad item leaves the default list whole.
    std::vector<T> r;
    for (const Value& i : x->items) {
      auto c = conv(i);
      if (!c) return Bad(i, name, expected);
      r.push_back(std::move(*c));
    }
    v = std::move(r);
  }

  void Defer(const Value& x, std::string_view name, std::function<void(Object*)> set) {
    // The path and line are copied for the later report. set runs only when exactly one object
    // matches, so a failed lookup leaves the target unchanged.
    st_.deferred.push_back([this_st = &st_, set = std::move(set), path = x.text, file = *obj_.file,
                            line = x.line, what = fmt::format("field '{}' of {}", name, where_)] {
      if (Object* o = this_st->Resolve(path, file, line, what)) set(o);
    });
  }

  // Splits a call into object, type, method and argument and checks all that can be known without
  // the object tree. A plain text is a call without an argument; a map with one entry is a call
  // with one. False means a problem has been reported and pc must not be used.
  bool ParseCall(const Value& item, std::string_view name, PendingCall& pc) {
    const Value* callv = &item;
    const Value* argv = nullptr;
    if (item.IsMap()) {
      if (item.entries.size() != 1) {
        Bad(item, name, "a call, or a one-entry map 'Call: argument'");
        return false;
      }
      pc.line = item.entries[0].line;
      pc.target = item.entries[0].key;
      argv = &item.entries[0].value;
    } else if (item.IsScalar()) {
      pc.line = item.line;
      pc.target = callv->text;
    } else {
      Bad(item, name, "a call");
      return false;
    }
    // A null argument counts as none, so pc.arg stays empty and passes a check such as NoArg.
    if (argv && !argv->IsNull()) {
      if (!argv->IsScalar()) {
        Bad(*argv, name, "a single fixed argument");
        return false;
      }
      pc.arg_written = argv->text;
      // Arguments go through the string table as well, so checks and methods see the final text.
      auto s = Text(*argv, name);
      if (!s) return false;
      pc.arg = *s;
    }
    const std::string call = pc.target;
    // Splitting at the last dot allows dots in object names: "Door.Left.SetActive" is method
    // SetActive on "Door.Left". A text without a dot, or with nothing before or after the last
    // one, is refused.
    const size_t dot = call.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == call.size()) {
      Report(pc.line, fmt::format("call '{}' in {} must be Type.Method, Object:Type.Method or "
                                  "Object.SetActive",
                                  call, where_));
      return false;
    }
    pc.method = call.substr(dot + 1);
    pc.target = call.substr(0, dot);
    // "Door:Tween.PlayForward" gives object "Door" and type "Tween"; the object part may also be a
    // path.
    const size_t colon = pc.target.find(':');
    if (colon != std::string::npos) {
      pc.object = pc.target.substr(0, colon);
      const std::string type = pc.target.substr(colon + 1);
      pc.type = st_.in.registry.Find(type);
      if (!pc.type || pc.object.empty()) {
        Report(pc.line,
               fmt::format("call '{}' in {}: unknown component type '{}'", call, where_, type));
        return false;
      }
    } else if ((pc.type = st_.in.registry.Find(pc.target))) {
      // the scene's first component of that type
    } else {
      // Reached only when the text is no registered type. Types are tried first, so an object that
      // shares its name with a type is not found through this form.
      pc.object = pc.target;
      if (pc.method != "SetActive") {
        Report(pc.line,
               fmt::format("call '{}' in {}: '{}' is no component type, and objects only have "
                           "SetActive",
                           call, where_, pc.target));
        return false;
      }
      if (pc.arg != "true" && pc.arg != "false") {
        Report(pc.line, fmt::format("call '{}' in {}: SetActive takes true or false, not '{}'",
                                    call, where_, pc.arg_written));
        return false;
      }
      // Returns before the method lookup below, which needs a type; here pc.type is null.
      return true;
    }
    if (pc.type->methods.find(pc.method) == pc.type->methods.end()) {
      Report(pc.line, fmt::format("call '{}' in {}: {} has no method '{}'", call, where_,
                                  pc.type->name, pc.method));
      return false;
    }
    // The check is optional, and a method without one takes any argument. Running it now reports a
    // bad argument while the scene is built and not when the event fires.
    if (auto chk = pc.type->arg_checks.find(pc.method); chk != pc.type->arg_checks.end()) {
      std::string err = chk->second(pc.arg);
      if (!err.empty()) {
        Report(pc.line, fmt::format("call '{}' in {}: bad argument '{}': {}", call, where_,
                                    pc.arg_written, err));
        return false;
      }
    }
    return true;
  }

  BuildState& st_;
  const Value* fields_;
  const ObjectRecord& obj_;
  std::string where_;
  std::vector<bool> used_;
};

// Builds one object and its subtree. Most faults are reported and passed over, so one run also
// covers the rest of the tree; BuildScene discards the scene afterwards.
void BuildObject(BuildState& st, const ObjectRecord& r, Object* parent, Space inherited) {
  // Children receive the resolved space, so setting UI on one object covers its subtree until a
  // descendant sets its own. Top-level objects start from World.
  const Space space = r.space.value_or(inherited);
  auto made = std::make_unique<Object>(r.name, space);
  // Ownership passes to the parent or the scene here; the code below works on the reference.
  Object& o = parent ? parent->AddChild(std::move(made)) : st.scene.Add(std::move(made));
  o.local_position = r.position;
  o.local_rotation = r.rotation;
  o.local_scale = r.scale;
  o.alpha = r.alpha;
  o.SetActive(r.active);
  st.by_name[o.name()].push_back(&o);
  st.order.push_back(&o);
  if (r.unique_children) st.CheckUniqueChildren(r);

  for (const ComponentRecord& cr : r.components) {
    // A switcher record names no class of its own. In UI space it becomes UI_SpriteController,
    // elsewhere SpriteController.
    const std::string type_name =
        cr.switcher ? (space == Space::UI ? "UI_SpriteController" : "SpriteController") : cr.type;
    const ComponentType* t = st.in.registry.Find(type_name);
    if (!t) {
      st.Report(*r.file, cr.line,
                fmt::format("component type '{}' of '{}' is not registered", type_name, r.name));
      continue;
    }
    // The same binder serves creation and binding, so fields read by create_from count as used
    // when Finish runs.
    FieldBinder b(st, &cr.fields, r, fmt::format("{} on '{}'", type_name, r.name));
    std::unique_ptr<Component> c = t->create_from ? t->create_from(b) : t->create();
    if (!c) {
      st.Report(*r.file, cr.line,
                fmt::format("{} on '{}' could not be created", type_name, r.name));
      continue;
    }
    // Queued work now refers to members of this component. AttachComponent below moves only the
    // owning pointer, so the component keeps its address and those references stay valid.
    t->bind(*c, b);
    b.Finish();
    // ComponentOf searches by TypeName, so under a differing name references and calls would not
    // find the component.
    if (c->TypeName() != t->name)
      st.Report(*r.file, cr.line,
                fmt::format("component registered as '{}' calls itself '{}' (fix its TypeName)",
                            t->name, c->TypeName()));
    o.AttachComponent(std::move(c));
  }
  for (const ObjectRecord& ch : r.children) BuildObject(st, ch, &o, space);
}

}  // namespace

std::unique_ptr<Scene> BuildScene(Engine& engine, const SceneRecord& record, const BuildInputs& in,
                                  Problems& out) {
  // out may already hold problems from the caller; only those added after this point make the
  // build fail.
  const size_t before = out.size();
  auto scene = std::make_unique<Scene>(engine, record.name);
  scene->main_camera = record.camera;
  try {
    BuildState st{in, out, *scene, {}, {}, {}, {}, {}, {}};
    st.by_name.reserve(record.object_count * 2);
    st.order.reserve(record.object_count);
    for (const ObjectRecord& r : record.objects) BuildObject(st, r, nullptr, Space::World);
    // Runs once the tree is complete. A queued function must not queue another one here, since
    // growing the vector would break the loop over it.
    for (auto& d : st.deferred) d();
    BuiltSceneCheck check(st, record.file);
    // Comes after the references are filled, because checks may look at them.
    for (auto& v : st.verify) v(check);
    // The ready callbacks below start things such as tweens, so they are skipped when anything was
    // reported. Returning null destroys the partly built scene.
    if (out.size() != before) return nullptr;
    for (auto& f : st.ready) f();
  } catch (const std::exception& e) {
    // Problems reported before the exception stay in out, followed by this one.
    out.push_back(
        {record.file, 0, fmt::format("building scene '{}' failed: {}", record.name, e.what())});
    return nullptr;
  }
  return scene;
}

}  // namespace qm
