// The field vocabulary of scene files. A component's Bind names each field once; the loader's
// Binder fills it from the file, resolves references by object name once the whole scene is
// built, and reports a field that is missing, of the wrong type or names nothing. Fields a file
// does not mention keep the component's own defaults.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/event_list.h"
#include "engine/math.h"
#include "engine/object.h"
#include "loader/text_events.h"

namespace qm {

// Kinds of names that live outside the scene files: the sound banks' entries, the pictures and
// the video clips.
enum class NameKind { Sound, Music, Picture, Video };

// Answers whether a name of a kind exists. The content check hands one to the loader; a normal
// build may have none, and then such names are not checked.
class NameCatalog {
 public:
  virtual ~NameCatalog() = default;
  virtual bool Has(NameKind kind, std::string_view name) const = 0;
};

// What a component may ask of the built scene when it checks the names it uses (Binder::Verify).
// Nothing here changes the scene; problems reported land at the given line of the component's
// file.
class SceneCheck {
 public:
  virtual ~SceneCheck() = default;
  // The object a path "Name" or "Parent/Child" names, or null when none or several do.
  virtual Object* Find(std::string_view path) const = 0;
  // Every object of the scene, depth first.
  virtual const std::vector<Object*>& Objects() const = 0;
  // Every object of that name (from the builder's index), empty for none.
  virtual const std::vector<Object*>& Named(std::string_view name) const = 0;
  // The scene's name and the language's text events (scoped names such as "Stage01/Intro").
  virtual const std::string& SceneName() const = 0;
  virtual const std::vector<TextEvent>& Texts() const = 0;
  // Whether `name` of `kind` exists; true when no catalog was given.
  virtual bool Known(NameKind kind, std::string_view name) const = 0;
  virtual void Report(int line, std::string message) = 0;
};

class Binder {
 public:
  virtual ~Binder() = default;

  // Plain values. A text value written "@key" is looked up in the language's string table.
  virtual void Field(std::string_view name, int& v) = 0;
  virtual void Field(std::string_view name, float& v) = 0;
  virtual void Field(std::string_view name, bool& v) = 0;
  virtual void Field(std::string_view name, std::string& v) = 0;
  virtual void Field(std::string_view name, Vec2& v) = 0;  // [x, y]
  virtual void Field(std::string_view name, Vec3& v) = 0;  // [x, y] or [x, y, z]
  virtual void Field(std::string_view name, Color& v) = 0;
  virtual void Field(std::string_view name, std::vector<int>& v) = 0;
  virtual void Field(std::string_view name, std::vector<float>& v) = 0;
  virtual void Field(std::string_view name, std::vector<std::string>& v) = 0;
  virtual void Field(std::string_view name, std::vector<Vec3>& v) = 0;
  virtual void Field(std::string_view name, std::vector<Color>& v) = 0;
  // Text events written by event name; the language's event is copied in.
  virtual void Field(std::string_view name, TextEvent& v) = 0;
  virtual void Field(std::string_view name, std::vector<TextEvent>& v) = 0;

  // An enumeration written by the names given, in value order (value i is names[i]).
  template <class E>
  void Enum(std::string_view name, E& v, std::vector<std::string_view> names) {
    int i = static_cast<int>(v);
    EnumIndex(name, i, names);
    v = static_cast<E>(i);
  }
  virtual void EnumIndex(std::string_view name, int& v,
                         const std::vector<std::string_view>& names) = 0;

  // References, written as object names (a path "Parent/Child" picks a child of a named object).
  virtual void Ref(std::string_view name, Object*& v) = 0;
  virtual void Ref(std::string_view name, std::vector<Object*>& v) = 0;
  // A component of type T on the named object.
  template <class T>
  void Ref(std::string_view name, T*& v) {
    RefComponent(
        name,
        [&v](Object* obj) {
          v = obj ? obj->Get<T>() : nullptr;
          return v != nullptr;
        },
        T::kTypeName);
  }
  template <class T>
  void Ref(std::string_view name, std::vector<T*>& v) {
    RefComponents(
        name,
        [&v](const std::vector<Object*>& os) {
          v.clear();
          for (Object* o : os) {
            T* c = o ? o->Get<T>() : nullptr;
            if (!c) return false;
            v.push_back(c);
          }
          return true;
        },
        T::kTypeName);
  }

  // One nested record written as a map (e.g. a toolbar's "top" group).
  template <class R>
  void Record(std::string_view name, R& v, std::function<void(R&, Binder&)> each) {
    RecordOf(name, [&v, each](Binder& b) { each(v, b); });
  }

  // A list of records, each bound by `each` (e.g. one setting per location).
  template <class R>
  void List(std::string_view name, std::vector<R>& v, std::function<void(R&, Binder&)> each) {
    ListOf(
        name, [&v](size_t n) { v.resize(n); }, [&v, each](size_t i, Binder& b) { each(v[i], b); });
  }

  // An event list: a list of calls "Type.Method" (the scene's first component of that type),
  // "Object:Type.Method" (that object's component), or "Object.SetActive" with a fixed argument.
  // "Object:Tween.PlayForward" reaches an engine component the same way. A call with a fixed
  // argument is written as a one-entry map: `- Blocker.SetActive: true`.
  virtual void Events(std::string_view name, EventList& v) = 0;

  // Asks that the direct children of the component's object have distinct names (objects looked
  // up by child name, such as close-ups); a repeated name is reported.
  virtual void UniqueChildNames() = 0;
  // Runs `fn` once the scene is built and every reference is resolved, before Awake; never runs
  // when the scene has problems.
  virtual void OnReady(std::function<void()> fn) = 0;
  // Runs `fn` once every reference is resolved (also when the scene has problems, so references
  // may be null): the component checks the names it uses and reports what does not exist.
  virtual void Verify(std::function<void(SceneCheck&)> fn) = 0;
  // The line of the record being bound (the component's, or a list item's), for Verify reports.
  virtual int Line() const = 0;
  // The file of the record being bound.
  virtual const std::string& File() const = 0;

 protected:
  // `assign` gets the resolved object once the scene is built; false means it lacks the type.
  virtual void RefComponent(std::string_view name, std::function<bool(Object*)> assign,
                            std::string_view type) = 0;
  virtual void RefComponents(std::string_view name,
                             std::function<bool(const std::vector<Object*>&)> assign,
                             std::string_view type) = 0;
  virtual void ListOf(std::string_view name, std::function<void(size_t)> resize,
                      std::function<void(size_t, Binder&)> each) = 0;
  virtual void RecordOf(std::string_view name, std::function<void(Binder&)> each) = 0;
};

}  // namespace qm
