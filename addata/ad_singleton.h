// The ad subsystem's look-up of an app-wide component: it finds an existing T in the running
// scenes (then among the objects kept across scenes) and never creates one. With none it warns
// "<type> is nothing" and answers null.
#pragma once

#include <string>

#include "addata/ad_debug.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "engine/scene.h"

namespace qm::AdExtension {

template <class T>
class Singleton {
 public:
  // The first T found depth first; null (and a warning) when there is none. Not owned.
  static T* Instance(Engine& engine) {
    for (const auto& scene : engine.scenes())
      if (T* found = FindIn(scene->root())) return found;
    if (T* found = FindIn(engine.persistent_scene().root())) return found;
    AdDebug::LogWarning(std::string(T::kTypeName) + " is nothing");
    return nullptr;
  }

 private:
  static T* FindIn(Object& object) {
    if (object.destroyed()) return nullptr;
    if (T* t = object.Get<T>()) return t;
    for (const auto& child : object.children())
      if (T* t = FindIn(*child)) return t;
    return nullptr;
  }
};

}  // namespace qm::AdExtension
