// The base of the app-wide components (sound, fades, ads, the app controller): one recorded
// component per type T, found among the loaded scenes or created on first use and kept across
// scene changes. It does not guard against reentry and knows nothing of what T does.
#pragma once

#include <string>
#include <string_view>

#include "engine/engine.h"
#include "engine/object.h"
#include "engine/scene.h"

namespace qm {

// Derive as `class SoundManager : public Singleton<SoundManager>` and give the class
// `static constexpr std::string_view kTypeName = "SoundManager";` (its name without namespace).
// The default Awake runs CheckInstance; a subclass that overrides Awake starts with
// `if (!CheckInstance()) return;`.
template <class T>
class Singleton : public Component {
 public:
  Singleton() = default;
  Singleton(const Singleton&) = delete;
  Singleton& operator=(const Singleton&) = delete;
  // Clears the record when the recorded component goes, so no later engine sees a dead pointer.
  ~Singleton() override {
    if (instance_ == this) instance_ = nullptr;
  }

  // The recorded component. With none recorded (or the recorded one's object destroyed), the
  // first T found depth first in engine.scenes(), then in the objects kept across scenes, is
  // recorded; with none there, a new object "__" + type name is made, given a T (whose Awake runs
  // at once; Start does not run, as for any component added at run time) and kept across scene
  // changes. Never null; the component belongs to its object.
  static T& Instance(Engine& engine) {
    if (T* live = Recorded()) return *live;
    for (const auto& scene : engine.scenes())
      if (T* found = FindIn(scene->root())) return Record(*found);
    if (T* found = FindIn(engine.persistent_scene().root())) return Record(*found);

    Scene* host = engine.active_scene();
    Object& object = (host ? *host : engine.persistent_scene()).Create(ObjectName());
    object.KeepAcrossScenes();
    T& made = object.Add<T>();
    Record(made);
    made.Awake();
    return made;
  }

  // The recorded component without looking or creating; null if none (or if its object has been
  // destroyed and is waiting for the end of the frame).
  static T* Recorded() {
    if (!instance_ || instance_->owner().destroyed()) return nullptr;
    return static_cast<T*>(instance_);
  }

  // The name of the object Instance creates: "__" + the type name.
  static std::string ObjectName() { return "__" + std::string(ShortName()); }

  // For a component as it is created (Awake): true if it is (or now becomes) the instance; false
  // if another component already is, in which case this component's object is destroyed.
  bool CheckInstance() {
    Singleton* current = Recorded() ? instance_ : nullptr;
    if (current == nullptr) {
      instance_ = this;
      return true;
    }
    if (current == this) return true;
    owner().Destroy();
    return false;
  }

  void Awake() override { CheckInstance(); }
  std::string_view TypeName() const override { return ShortName(); }

 private:
  static std::string_view ShortName() {
    std::string_view name = T::kTypeName;
    if (auto colon = name.rfind("::"); colon != std::string_view::npos)
      name.remove_prefix(colon + 2);
    return name;
  }

  static T& Record(T& found) {
    instance_ = &found;
    return found;
  }

  static T* FindIn(Object& object) {
    if (object.destroyed()) return nullptr;
    if (T* t = object.Get<T>()) return t;
    for (const auto& child : object.children())
      if (T* t = FindIn(*child)) return t;
    return nullptr;
  }

  // The one static reference per type.
  static inline Singleton* instance_ = nullptr;
};

}  // namespace qm
