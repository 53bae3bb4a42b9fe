// Copies of a template object: a deep copy of an object tree (names, transforms, shown states and
// components) made under a parent of the running scene, woken as a loaded scene's objects are.
// References inside the template lead to the copies; references outside it stay shared. Event
// lists are copied as bound, so their calls keep their targets: parts of a template find each
// other through the tree (a choice widget its toggles), not through calls.
#pragma once

#include <string>
#include <unordered_map>

#include "engine/object.h"

namespace qm {

// From each object of the copied template to its copy, for Component::Remap.
class CloneMap {
 public:
  void Add(const Object* from, Object* to) { objects_[from] = to; }
  // The copy of `o` when it lies in the template; `o` itself otherwise (also for null).
  Object* Of(Object* o) const {
    auto it = objects_.find(o);
    return it == objects_.end() ? o : it->second;
  }
  // The copy of a component of the template (the component of the same type at the same place
  // on the copied object); `c` itself when it lies outside the template.
  template <class T>
  T* Of(T* c) const {
    if (!c) return nullptr;
    auto it = objects_.find(&c->owner());
    if (it == objects_.end()) return c;
    const auto& from = c->owner().components();
    const auto& to = it->second->components();
    for (size_t i = 0; i < from.size() && i < to.size(); ++i)
      if (from[i].get() == c) return dynamic_cast<T*>(to[i].get());
    return nullptr;
  }

 private:
  std::unordered_map<const Object*, Object*> objects_;
};

// Copies `templ` and its subtree under `parent` as `name` (the copy's own children keep their
// names), then wakes the copy's components (Awake, and Start once the scene runs). The copy
// is shown as the template is: callers show a hidden template's copy themselves. Null, with an
// error naming the object and the component, when a component of the tree cannot be copied;
// then nothing is added.
Object* Instantiate(const Object& templ, Object& parent, std::string name);

// The first object named `templ_name` in the loaded scenes, copied by Instantiate. Null, with an
// error, when there is no such object.
Object* InstantiateNamed(Engine& engine, std::string_view templ_name, Object& parent,
                         std::string name);

}  // namespace qm
