// A loaded scene: its name, the tree of objects it owns (under an unnamed root) and its main
// camera. Scenes are built by the content loader and run by the Engine; a scene knows nothing of
// files.
#pragma once

#include <memory>
#include <string>

#include "engine/object.h"

namespace qm {

class Engine;

// The town's camera: orthographic, looking along +z from `position`; `ortho_size` is half the
// visible height in world units.
struct Camera {
  Vec3 position{0, 0, -10};
  float ortho_size = 9.6f;
};

class Scene {
 public:
  Scene(Engine& engine, std::string name);
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  ~Scene();

  const std::string& name() const { return name_; }
  Engine& engine() const { return engine_; }
  Object& root() { return *root_; }
  const Object& root() const { return *root_; }
  Camera main_camera;

  // The first object of that name in the scene, depth first; null if none.
  Object* Find(std::string_view n) { return root_->Find(n); }
  // Adds a top-level object of the scene.
  Object& Add(std::unique_ptr<Object> o) { return root_->AddChild(std::move(o)); }
  Object& Create(std::string name, Space space = Space::World);

  // Whether Awake has run and Start is still due, for the engine's frame loop.
  bool started = false;

 private:
  Engine& engine_;
  std::string name_;
  std::unique_ptr<Object> root_;
};

}  // namespace qm
