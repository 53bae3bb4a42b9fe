/*
 * Keeps a single location object standing at center_pos and the others parked elsewhere. A move
 * exchanges local positions between the incoming object and the one recorded in in_view_, so
 * parking places are handed on rather than stored. InitScreen has to run before the first
 * ScreenMove, since it supplies the view position and resets both indexes.
 */
#include "core/screen_manager.h"

#include <fmt/format.h>

#include "engine/debug.h"

namespace qm {

void ScreenManager::Bind(ScreenManager& self, Binder& b) {
  b.List<ScreenSetting>("settings", self.settings, [](ScreenSetting& s, Binder& sb) {
    sb.Ref("obj", s.obj);
    sb.Field("name", s.name);
  });
  b.Ref("blocker", self.blocker);
  b.Ref("sc00_aircon_open", self.sc00_aircon_open);
  b.Ref("sc02_signal", self.sc02_signal);
  b.Ref("sc04_signal", self.sc04_signal);
  b.Ref("sc01_signwhite", self.sc01_signwhite);
  b.Ref("sc01_unit", self.sc01_unit);
  b.Ref("sc02_lock", self.sc02_lock);
  b.Ref("sc03_hat_02", self.sc03_hat_02);
  b.Ref("sc04_gate_open", self.sc04_gate_open);
  b.Ref("sc05_garbage_move", self.sc05_garbage_move);
  b.Ref("sc05_shutter", self.sc05_shutter);
  b.Ref("sc10_dark", self.sc10_dark);
  b.Ref("sc10_wall", self.sc10_wall);
}

std::string ScreenManager::Describe() const {
  return fmt::format("now={} prev={} '{}'", now_screen, prev_screen, GetLocationName());
}

namespace {
// Null covers both a number outside the list and an entry without an object, so callers have one
// case to handle.
Object* LocationObject(const std::vector<ScreenSetting>& settings, int n) {
  if (n < 0 || n >= static_cast<int>(settings.size())) return nullptr;
  return settings[static_cast<size_t>(n)].obj;
}
}  // namespace

void ScreenManager::InitScreen() {
  if (Object* first = LocationObject(settings, 0)) center_pos = first->local_position;
  now_screen = 0;
  in_view_ = 0;
}

void ScreenManager::ScreenMove(int screen_num) {
  // Taken before the lookup, so a move without an object or to the same number also counts: going
  // to 3 twice leaves prev_screen at 3.
  prev_screen = now_screen;
  now_screen = screen_num;
  Object* next = LocationObject(settings, screen_num);
  if (!next) {
    // The ending reaches locations by number that a stage scene may not have: the number is
    // taken, the view stays as it is.
    Debug::LogWarningFormat("ScreenManager: no location object for location {}", screen_num);
    return;
  }
  // After a move to a number without an object, returning to the location still in view ends here,
  // with only the numbers updated.
  if (screen_num == in_view_) return;
  // Must be read before center_pos overwrites it. With locations 0, 1 and 2 at x 0, 2000 and 4000,
  // moving to 1 parks 0 at 2000; moving on to 2 parks 1 at 4000.
  const Vec3 parking = next->local_position;
  if (Object* shown = LocationObject(settings, in_view_)) shown->local_position = parking;
  next->local_position = center_pos;
  in_view_ = screen_num;
}

void ScreenManager::AddLocation(int num, Object* obj, std::string name) {
  if (num < 0) {
    Debug::LogWarningFormat("ScreenManager: no location number {}", num);
    return;
  }
  // With 11 settings, number 13 grows the list to 14 and leaves 11 and 12 empty. The object itself
  // is not moved, so its present position becomes the parking place its first move hands on.
  if (static_cast<size_t>(num) >= settings.size()) settings.resize(static_cast<size_t>(num) + 1);
  settings[static_cast<size_t>(num)] = {obj, std::move(name)};
}

std::string ScreenManager::GetLocationName() const {
  if (now_screen < 0 || now_screen >= static_cast<int>(settings.size())) return {};
  return settings[static_cast<size_t>(now_screen)].name;
}

}  // namespace qm
