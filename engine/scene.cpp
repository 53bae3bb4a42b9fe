/*
 * Builds a scene around an unnamed root bound to it, and makes new objects as children of that
 * root.
 */
#include "engine/scene.h"

#include "engine/engine.h"

namespace qm {

Scene::Scene(Engine& engine, std::string name)
    : engine_(engine), name_(std::move(name)), root_(std::make_unique<Object>("")) {
  root_->BindScene(this);
}

Scene::~Scene() = default;

Object& Scene::Create(std::string name, Space space) {
  return Add(std::make_unique<Object>(std::move(name), space));
}

}  // namespace qm
