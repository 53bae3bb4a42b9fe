/*
 * Implements the object tree, in which a parent owns its children and each child points back to
 * its parent. The scene, shown state and world transform are not cached: they are worked out by
 * walking up the parents, so a change to an ancestor shows in the next call. Destroy only marks a
 * subtree and tells the engine; marked objects stay in the children list, so code that walks it
 * has to test for them.
 */
#include "engine/object.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/engine.h"
#include "engine/scene.h"

namespace qm {

// Needs a component attached to an object whose tree is bound to a scene; neither pointer is
// checked, so it cannot be used in a component's constructor.
Engine& Component::engine() const {
  return owner_->scene()->engine();
}

Object::Object(std::string name, Space space) : name_(std::move(name)), space_(space) {}

Object::~Object() = default;

Scene* Object::scene() const {
  const Object* o = this;
  while (o->parent_) o = o->parent_;
  // Only the root's binding counts, so a detached subtree gives null unless its own top was bound.
  return o->scene_;
}

void Object::BindScene(Scene* s) {
  scene_ = s;
}

Object* Object::ChildNamed(std::string_view n) const {
  for (const auto& c : children_)
    if (!c->destroyed_ && c->name_ == n) return c.get();
  return nullptr;
}

Object* Object::Find(std::string_view n) {
  if (destroyed_) return nullptr;
  if (name_ == n) return this;
  for (const auto& c : children_)
    if (Object* f = c->Find(n)) return f;
  return nullptr;
}

Object& Object::AddChild(std::unique_ptr<Object> child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
  return *children_.back();
}

Object& Object::CreateChild(std::string name) {
  return AddChild(std::make_unique<Object>(std::move(name), space_));
}

void Object::SetParent(Object* new_parent) {
  if (!parent_ || !new_parent || new_parent == parent_) return;
  auto& sib = parent_->children_;
  auto it = std::find_if(sib.begin(), sib.end(), [&](auto& p) { return p.get() == this; });
  if (it == sib.end()) return;
  // Ownership leaves the slot before the erase; erasing a slot that still owned this object would
  // delete it in the middle of its own method.
  std::unique_ptr<Object> self = std::move(*it);
  sib.erase(it);
  new_parent->AddChild(std::move(self));
}

void Object::Destroy() {
  if (destroyed_) return;
  destroyed_ = true;
  for (auto& c : children_) c->Destroy();
  if (Scene* s = scene()) s->engine().NoteDestroyed();
}

void Object::KeepAcrossScenes() {
  Scene* s = scene();
  if (!s) return;
  Object& keep = s->engine().persistent_scene().root();
  if (parent_ == &keep) return;
  if (parent_) SetParent(&keep);
}

bool Object::ActiveInHierarchy() const {
  for (const Object* o = this; o; o = o->parent_)
    if (!o->active_ || o->destroyed_) return false;
  return true;
}

namespace {
// Positive angles turn counterclockwise with y up: 90 degrees takes (1, 0) to (0, 1).
Vec3 RotateZ(const Vec3& v, float degrees) {
  if (degrees == 0) return v;
  const float r = degrees * std::numbers::pi_v<float> / 180.f;
  const float c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}
}  // namespace

// The local offset is scaled by the ancestors' combined scale, then turned by the sum of their z
// rotations. With a root parent at (10, 0, 0), scale 2, turned 90 degrees, a local (3, 0, 0)
// becomes (6, 0, 0), then (0, 6, 0), and ends at (10, 6, 0).
Vec3 Object::WorldPosition() const {
  if (!parent_) return local_position;
  const Vec3 ps = parent_->WorldScale();
  float rot = 0;
  for (const Object* o = parent_; o; o = o->parent_) rot += o->local_rotation.z;
  const Vec3 scaled{local_position.x * ps.x, local_position.y * ps.y, local_position.z * ps.z};
  return parent_->WorldPosition() + RotateZ(scaled, rot);
}

// Undoes WorldPosition in reverse order: subtract, turn back, divide. In the same example (10, 6,
// 0) gives (0, 6, 0), (6, 0, 0) and then (3, 0, 0). An axis with zero scale gets 0, since no local
// value can be recovered from it.
void Object::SetWorldPosition(const Vec3& p) {
  if (!parent_) {
    local_position = p;
    return;
  }
  const Vec3 ps = parent_->WorldScale();
  float rot = 0;
  for (const Object* o = parent_; o; o = o->parent_) rot += o->local_rotation.z;
  const Vec3 d = RotateZ(p - parent_->WorldPosition(), -rot);
  local_position = {ps.x != 0 ? d.x / ps.x : 0, ps.y != 0 ? d.y / ps.y : 0,
                    ps.z != 0 ? d.z / ps.z : 0};
}

Vec3 Object::WorldScale() const {
  Vec3 s = local_scale;
  for (const Object* o = parent_; o; o = o->parent_) {
    s.x *= o->local_scale.x;
    s.y *= o->local_scale.y;
    s.z *= o->local_scale.z;
  }
  return s;
}

float Object::WorldAlpha() const {
  float a = 1;
  for (const Object* o = this; o; o = o->parent_) a *= o->alpha;
  return a;
}

void Object::AttachComponent(std::unique_ptr<Component> c) {
  c->owner_ = this;
  traits_ |= c->Traits() | (c->WantsUpdate() ? Component::kUpdates : 0u);
  components_.push_back(std::move(c));
}

SequenceHandle Object::StartSequence(Seq seq, std::string label) {
  Scene* s = scene();
  // Without a scene there is no scheduler to run the sequence, so it is dropped and the handle
  // comes back empty.
  if (!s || destroyed_) return {};
  if (label.empty()) label = name_;
  return s->engine().scheduler().Start(std::move(seq), this, std::move(label));
}

std::string Object::Dump(bool shown_only, int depth) const {
  // Returning here leaves out the whole subtree, not just this line.
  if (destroyed_ || (shown_only && !active_)) return {};
  std::string line(static_cast<size_t>(depth) * 2, ' ');
  const Vec3 p = local_position;
  line += fmt::format("{} ({:g}, {:g}, {:g})", name_.empty() ? "<root>" : name_, p.x, p.y, p.z);
  if (!active_) line += " [hidden]";
  if (alpha != 1) line += fmt::format(" alpha={:.2f}", alpha);
  for (const auto& c : components_) {
    const std::string d = c->Describe();
    if (!d.empty()) line += " " + d;
  }
  line += "\n";
  for (const auto& c : children_) line += c->Dump(shown_only, depth + 1);
  return line;
}

}  // namespace qm
