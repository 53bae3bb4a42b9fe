// Scene objects: a named node with a transform, ordered children it owns, a shown/hidden state
// (a hidden parent hides its whole subtree) and the components it carries. Objects do not draw or
// test taps themselves: the Scene and the Engine walk them for that.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/math.h"
#include "engine/sequence.h"

namespace qm {

class Object;
class Scene;
class Engine;
class ImmediateGui;
class CloneMap;

// Which plane an object lives on: the town (world units, seen by the main camera) or the
// user-interface plane (reference-screen pixels, origin at the centre, y up).
enum class Space : uint8_t { World, UI };

struct PointerEvent {
  Vec2 screen;  // reference-screen point, origin top left, y down
  Vec3 world;   // the same point on the object's plane (world or UI units)
};

struct ContactEvent {
  Object* other = nullptr;
  bool solid = false;  // a solid collision rather than a trigger volume
};

class Component {
 public:
  // What the frame loop needs to know of a component, fixed when it is attached, so that walks
  // over the tree skip objects cheaply.
  enum Trait : uint32_t {
    kUpdates = 1,  // WantsUpdate() was true when attached
    kTap2D = 2,
    kTap3D = 4,
    kContact = 8,
    kDrawable = 16,
    kImage = 32,  // draws pixels of its own (a video player)
    kPanel = 64,  // a UIPanel: sorts what is drawn under it
    kClip = 128,  // a ScrollView: clips what is drawn and tapped under it
  };
  Component() = default;
  virtual ~Component() = default;
  Object& owner() const { return *owner_; }
  Engine& engine() const;

  // Called once the whole scene is built and every reference is resolved (the creation hook).
  virtual void Awake() {}
  // Called on the first frame the component's scene runs; may return a sequence to start.
  virtual Seq Start() { return {}; }
  // Every frame, for components whose WantsUpdate() was true when they were attached.
  virtual void Update() {}
  virtual bool WantsUpdate() const { return false; }
  // The component's kind for the frame loop (see Trait); engine components override it.
  virtual uint32_t Traits() const { return 0; }

  // Pointer events on the object's tap area.
  virtual void OnPointerDown(const PointerEvent&) {}
  virtual void OnPointerUp(const PointerEvent&) {}
  virtual void OnClick(const PointerEvent&) {}
  virtual void OnPointerHold(const PointerEvent&) {}
  virtual void OnPointerExit(const PointerEvent&) {}
  virtual void OnDrag(const PointerEvent&) {}
  // Contacts between objects carrying contact areas.
  virtual void OnContactBegin(const ContactEvent&) {}
  virtual void OnContactStay(const ContactEvent&) {}
  virtual void OnContactEnd(const ContactEvent&) {}
  virtual void OnAppPause(bool /*paused*/) {}
  // The immediate-mode drawing pass, for components registered with Engine::RegisterGui.
  virtual void DrawImmediate(ImmediateGui&) {}

  // A copy for a copied object tree (engine/instantiate.h), not yet attached; null when the type
  // cannot be copied. References in the copy still point where this one's do until Remap.
  virtual std::unique_ptr<Component> Clone() const { return nullptr; }
  // Once the whole tree is copied: points the references that lead into the copied tree at
  // their copies (references outside it stay).
  virtual void Remap(const CloneMap&) {}

  // One line describing the component's state, for dumps.
  virtual std::string Describe() const { return {}; }
  virtual std::string_view TypeName() const = 0;

 protected:
  // For Clone: the copy belongs to no object until it is attached.
  Component(const Component&) : owner_(nullptr) {}
  Component& operator=(const Component&) = delete;

 private:
  friend class Object;
  Object* owner_ = nullptr;
};

// Clone() for a copyable component type T: a plain copy of its fields.
template <class T>
std::unique_ptr<Component> CopyComponent(const T& self) {
  return std::make_unique<T>(self);
}

class Object {
 public:
  explicit Object(std::string name, Space space = Space::World);
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ~Object();

  const std::string& name() const { return name_; }
  void set_name(std::string n) { name_ = std::move(n); }
  Space space() const { return space_; }

  // --- hierarchy ---
  Object* parent() const { return parent_; }
  Scene* scene() const;
  const std::vector<std::unique_ptr<Object>>& children() const { return children_; }
  size_t ChildCount() const { return children_.size(); }
  Object* Child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
  // The first direct child with this name, or null.
  Object* ChildNamed(std::string_view n) const;
  // The first object with this name in the subtree (this object included), depth first.
  Object* Find(std::string_view n);
  Object& AddChild(std::unique_ptr<Object> child);
  Object& CreateChild(std::string name);
  // Moves this object (and its subtree) under a new parent, keeping its local transform.
  void SetParent(Object* new_parent);
  // Marks the object and its subtree for removal at the end of the frame.
  void Destroy();
  bool destroyed() const { return destroyed_; }
  // Keeps the object when its scene is replaced (singletons).
  void KeepAcrossScenes();

  // --- shown state ---
  bool active_self() const { return active_; }
  void SetActive(bool on) { active_ = on; }
  // Shown: this object and every ancestor are active.
  bool ActiveInHierarchy() const;

  // --- transform ---
  Vec3 local_position;
  Vec3 local_rotation;  // Euler degrees; only the z rotation turns children
  Vec3 local_scale{1, 1, 1};
  float alpha = 1;  // group alpha, multiplied into everything drawn in the subtree

  Vec3 WorldPosition() const;
  void SetWorldPosition(const Vec3& p);
  Vec3 WorldScale() const;
  float WorldAlpha() const;

  // --- components ---
  template <class T, class... A>
  T& Add(A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T& ref = *c;
    AttachComponent(std::move(c));
    return ref;
  }
  void AttachComponent(std::unique_ptr<Component> c);
  template <class T>
  T* Get() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // The union of the traits of the components carried (Component::Trait bits).
  uint32_t traits() const { return traits_; }

  // --- sequences owned by this object ---
  SequenceHandle StartSequence(Seq seq, std::string label = {});

  // Text form of the subtree: names, positions and states, one line per object.
  std::string Dump(bool shown_only = true, int depth = 0) const;

  // Set by the scene when the object joins it.
  void BindScene(Scene* s);

 private:
  std::string name_;
  Space space_;
  Object* parent_ = nullptr;
  Scene* scene_ = nullptr;
  std::vector<std::unique_ptr<Object>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  uint32_t traits_ = 0;
  bool active_ = true;
  bool destroyed_ = false;
};

}  // namespace qm
