/*
 * Deep-copies an object tree and wakes the copy under a parent. CopyTree builds the copy detached
 * and records each original with its copy in a CloneMap. Instantiate then attaches the tree, has
 * its components redirect their references through Remap, and calls Awake and Start if there is a
 * running scene. Remap comes after the whole copy because a reference may lead to any object in
 * the tree, and before Awake so that no hook sees references into the template.
 */
#include "engine/instantiate.h"

#include <fmt/format.h>

#include <memory>
#include <vector>

#include "engine/debug.h"
#include "engine/engine.h"
#include "engine/scene.h"

namespace qm {

namespace {

// Copies the tree into `out`; false (with `*failed` naming the place) when a component will not
// copy.
std::unique_ptr<Object> CopyTree(const Object& from, CloneMap& map, std::string* failed) {
  auto to = std::make_unique<Object>(from.name(), from.space());
  to->local_position = from.local_position;
  to->local_rotation = from.local_rotation;
  to->local_scale = from.local_scale;
  to->alpha = from.alpha;
  to->SetActive(from.active_self());
  // Keeps the original order, because CloneMap::Of pairs components by their index.
  for (const auto& c : from.components()) {
    std::unique_ptr<Component> copy = c->Clone();
    if (!copy) {
      *failed =
          fmt::format("the component {} on \"{}\" cannot be copied", c->TypeName(), from.name());
      return nullptr;
    }
    to->AttachComponent(std::move(copy));
  }
  map.Add(&from, to.get());
  for (const auto& child : from.children()) {
    if (child->destroyed()) continue;
    std::unique_ptr<Object> c = CopyTree(*child, map, failed);
    // Returning frees the partial copy, so the map's entries for it must not be used afterwards.
    if (!c) return nullptr;
    to->AddChild(std::move(c));
  }
  return to;
}

template <class F>
void EachObject(Object& o, F&& f) {
  f(o);
  for (const auto& c : o.children()) EachObject(*c, f);
}

}  // namespace

Object* Instantiate(const Object& templ, Object& parent, std::string name) {
  CloneMap map;
  std::string failed;
  // The copy is finished before it is attached, so the parent may lie inside the template without
  // the copy containing itself.
  std::unique_ptr<Object> tree = CopyTree(templ, map, &failed);
  if (!tree) {
    Debug::LogError(fmt::format("cannot copy the template \"{}\": {}", templ.name(), failed));
    return nullptr;
  }
  tree->set_name(std::move(name));
  Object& copy = parent.AddChild(std::move(tree));
  // Collected up front because a hook may add objects or components, which could invalidate a walk
  // over the tree's vectors.
  std::vector<Component*> comps;
  EachObject(copy, [&](Object& o) {
    for (const auto& c : o.components()) comps.push_back(c.get());
  });
  for (Component* c : comps) c->Remap(map);
  if (Scene* scene = copy.scene()) {
    for (Component* c : comps) c->Awake();
    // A scene that has not started yet starts the copy's components with its own.
    if (!scene->started) return &copy;
    for (Component* c : comps) {
      Seq seq = c->Start();
      if (seq.Valid())
        c->owner().StartSequence(std::move(seq), std::string(c->TypeName()) + ".Start");
    }
  }
  return &copy;
}

Object* InstantiateNamed(Engine& engine, std::string_view templ_name, Object& parent,
                         std::string name) {
  Object* templ = engine.Find(templ_name);
  if (!templ) {
    Debug::LogError(fmt::format("cannot copy the template \"{}\": no such object", templ_name));
    return nullptr;
  }
  return Instantiate(*templ, parent, std::move(name));
}

}  // namespace qm
