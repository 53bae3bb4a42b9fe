#include "core/upscreen_manager.h"

#include <fmt/format.h>

#include <set>

#include "engine/debug.h"

namespace qm {

namespace {
// Children of the manager's object that are its own machinery, not close-ups.
bool IsMachinery(const std::string& name) {
  return name == "Blocker" || name == "Limiter" || name == "Up Camera";
}
}  // namespace

void UpscreenManager::Bind(UpscreenManager& self, Binder& b) {
  // Close-ups are looked up by name: two children of one name would hide the second.
  b.UniqueChildNames();
  b.Ref("blocker", self.blocker);
  b.Ref("sc00_drawer", self.sc00_drawer);
  b.Ref("sc00_aircon_open", self.sc00_aircon_open);
  b.Ref("sc01_unit_open", self.sc01_unit_open);
  b.Ref("sc01_screw", self.sc01_screw);
  b.Ref("sc02_signal", self.sc02_signal);
  b.Ref("sc02_lock_open", self.sc02_lock_open);
  b.Ref("sc02_post_open", self.sc02_post_open);
  b.Ref("sc03_hat_open", self.sc03_hat_open);
  b.Ref("sc03_hat_02", self.sc03_hat_02);
  b.Ref("sc04_box_open", self.sc04_box_open);
  b.Ref("sc05_bicycle", self.sc05_bicycle);
  b.Ref("sc06_arrow", self.sc06_arrow);
  b.Ref("sc09_garbage_open", self.sc09_garbage_open);
  b.Ref("sc10_volt", self.sc10_volt);
  b.Ref("sc10_change_switch_01", self.sc10_change_switch_01);
  b.Ref("sc10_change_switch_02", self.sc10_change_switch_02);
  b.Ref("sc01_unit", self.sc01_unit);
  b.Ref("sc01_unit_fan", self.sc01_unit_fan);
  b.Ref("sc01_signwhite", self.sc01_signwhite);
  b.Ref("sc02_bender_sign", self.sc02_bender_sign);
  b.Ref("sc02_screw", self.sc02_screw);
  b.Ref("sc02_lock", self.sc02_lock);
  b.Ref("sc04_gate_open", self.sc04_gate_open);
  b.Ref("sc04_lock", self.sc04_lock);
  b.Ref("sc05_garbage_move", self.sc05_garbage_move);
  b.Ref("sc10_switch_01", self.sc10_switch_01);
  b.Ref("sc10_switch_02", self.sc10_switch_02);
  b.Ref("sc06_pole", self.sc06_pole);
  b.Field("sc06_pole_move", self.sc06_pole_move);
  b.Ref("sc10_desk_02", self.sc10_desk_02);
}

std::string UpscreenManager::Describe() const {
  std::string stack;
  for (const auto& n : up_data) stack += (stack.empty() ? "" : ",") + n;
  return fmt::format("now='{}' prev='{}' stack=[{}] close-ups={}", now_up, prev_up, stack,
                     objects.size());
}

void UpscreenManager::InitUpscreen() {
  now_up.clear();
  prev_up.clear();
  up_data = {};
  UpscreenSet();
}

void UpscreenManager::UpscreenSet() {
  // Collected again (a second start): put everything back where it was parked first, so that a
  // close-up left in view is not taken for parked there.
  for (size_t i = 0; i < objects.size() && i < positions.size(); ++i)
    if (objects[i]) objects[i]->SetWorldPosition(positions[i]);
  objects.clear();
  positions.clear();

  // Every close-up is parked out of view in a row to the right of the manager, in the order of
  // the file: a scene never writes where a close-up waits. Its depth is kept when written (the
  // town's are at -2), otherwise it takes the close-ups' depth.
  const Vec3 home = owner().WorldPosition();
  auto add = [this, home](Object* o) {
    const float z = o->local_position.z != 0 ? o->WorldPosition().z : home.z + kCloseupDepth;
    o->SetWorldPosition(
        {home.x + kParkX + kParkStep * static_cast<float>(objects.size()), home.y, z});
    objects.push_back(o);
    positions.push_back(o->WorldPosition());
  };
  for (const auto& child : owner().children()) {
    if (child->name() == "Common") {
      for (const auto& grand : child->children()) add(grand.get());
    } else if (!IsMachinery(child->name())) {
      add(child.get());
    }
  }

  // The "Common" group flattens into the same list; a name repeated across it would be shadowed.
  std::set<std::string_view> seen;
  for (Object* o : objects)
    if (!seen.insert(o->name()).second)
      Debug::LogWarningFormat("UpscreenManager: close-up '{}' appears twice; the first is used",
                              o->name());
}

Object* UpscreenManager::FindUpscreen(std::string_view name) const {
  for (Object* o : objects)
    if (o && o->name() == name) return o;
  return nullptr;
}

void UpscreenManager::UpscreenEnable(const std::string& name) {
  Object* o = FindUpscreen(name);
  if (!o) return;
  const Vec3 view = owner().local_position;
  o->SetWorldPosition({view.x, view.y, o->WorldPosition().z});
}

void UpscreenManager::UpscreenDisable(const std::string& name) {
  for (size_t i = 0; i < objects.size(); ++i) {
    if (objects[i] && objects[i]->name() == name) {
      objects[i]->SetWorldPosition(positions[i]);
      return;
    }
  }
}

void UpscreenManager::Show(const std::string& name) {
  if (now_up.empty()) {
    UpscreenEnable(name);
    up_data.push_back(name);
  } else {
    UpscreenDisable(now_up);
    UpscreenEnable(name);
    up_data.push_back(name);
    prev_up = now_up;
  }
  now_up = name;
}

void UpscreenManager::Change(const std::string& name) {
  UpscreenDisable(now_up);
  UpscreenEnable(name);
  if (up_data.empty())
    up_data.push_back(name);
  else
    up_data.back() = name;
  now_up = name;
}

void UpscreenManager::Back() {
  UpscreenDisable(now_up);
  UpscreenEnable(prev_up);
  if (!up_data.empty()) up_data.pop_back();
  now_up = prev_up;
  prev_up = up_data.size() >= 2 ? up_data[up_data.size() - 2] : std::string();
}

void UpscreenManager::Close() {
  UpscreenDisable(now_up);
  up_data.clear();
  now_up.clear();
  prev_up.clear();
}

}  // namespace qm
