/*
 * Turns pointer, contact and screen-size callbacks into moves, event lists and a camera size. The
 * components do not depend on each other; most of the work rests on small state kept between
 * callbacks. A press stores the grip that the following drags use, a pressed flag decides whether
 * hold and exit fire, and the last contact's name gates the stay event. The camera is refitted
 * when the screen's aspect has changed, and the stage number is carried into the next scene.
 */
#include "core/scene_objects.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/debug.h"
#include "engine/engine.h"
#include "loader/binder.h"

namespace qm {

namespace {

std::string V3(const Vec3& v) {
  return fmt::format("({:g}, {:g}, {:g})", v.x, v.y, v.z);
}

// Equal within a millionth of the larger magnitude, or within eight of the smallest positive
// float near zero.
bool Approximately(float a, float b) {
  // The second term matters at zero, where a relative tolerance would be 0 and the strict
  // comparison would call two zeros different.
  const float tolerance = std::max(1e-6f * std::max(std::abs(a), std::abs(b)),
                                   8 * std::numeric_limits<float>::denorm_min());
  return std::abs(b - a) < tolerance;
}

float& Axis(Vec3& v, int i) {
  return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}
float Axis(const Vec3& v, int i) {
  return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

}  // namespace

// --- DragMoveObject ---

void DragMoveObject::Bind(DragMoveObject& self, Binder& b) {
  b.Field("limit_on", self.limit_on);
  b.Field("pause_flg", self.pause_flg);
  b.Field("limit_min", self.limit_min);
  b.Field("limit_max", self.limit_max);
}

std::string DragMoveObject::Describe() const {
  std::string s = pause_flg ? "paused" : "draggable";
  if (limit_on) s += " within " + V3(limit_min) + ".." + V3(limit_max);
  return s;
}

// Takes x and y from the engine's conversion and sets z by hand. With the camera at z -10 and a
// depth of 12 the point lies at z 2.
Vec3 DragMoveObject::WorldAt(Vec2 screen, float depth) const {
  Vec3 w = engine().ScreenToWorld(screen);
  w.z = engine().main_camera().position.z + depth;
  return w;
}

void DragMoveObject::OnPointerDown(const PointerEvent& ev) {
  const Vec3 world = owner().WorldPosition();
  const Vec2 s = engine().WorldToScreen(world);
  screen_point = {s.x, s.y, world.z - engine().main_camera().position.z};
  // Keeps the thing from jumping to the pointer. An origin at x 3 pressed at x 3.4 gives -0.4, so
  // a drag to x 5 puts it at 4.6.
  offset = world - WorldAt(ev.screen, screen_point.z);
}

void DragMoveObject::OnPointerUp(const PointerEvent&) {
  screen_point = {};
  offset = {};
}

void DragMoveObject::OnDrag(const PointerEvent& ev) {
  if (pause_flg) return;
  const Vec3 target = WorldAt(ev.screen, screen_point.z) + offset;
  Object& o = owner();
  if (!limit_on) {
    o.SetWorldPosition(target);
    return;
  }
  // Each axis follows the pointer only while its local coordinate is inside the limits (with a
  // little slack), so a thing pushed against a limit stays there until dragged back.
  for (int i = 0; i < 3; ++i) {
    // Read anew for each axis, because setting the world position can change several local
    // coordinates when a parent is turned.
    const float local = Axis(o.local_position, i);
    if (local < Axis(limit_min, i) - 0.01f || local > Axis(limit_max, i) + 0.01f) continue;
    Vec3 world = o.WorldPosition();
    Axis(world, i) = Axis(target, i);
    o.SetWorldPosition(world);
  }
  // Also brings in a thing that started outside. With a maximum of 5, a coordinate of 5.2 skips
  // the move above, is set to 5 here and follows the pointer from the next drag on. If the limits
  // are reversed, the minimum wins.
  for (int i = 0; i < 3; ++i) {
    float& local = Axis(o.local_position, i);
    if (local > Axis(limit_max, i)) local = Axis(limit_max, i);
    if (local < Axis(limit_min, i)) local = Axis(limit_min, i);
  }
}

// --- PointerEventTrigger ---

void PointerEventTrigger::Bind(PointerEventTrigger& self, Binder& b) {
  b.Events("On_Press", self.On_Press);
  b.Events("On_Release", self.On_Release);
  b.Events("On_Hold", self.On_Hold);
  b.Events("On_Exit", self.On_Exit);
}

std::string PointerEventTrigger::Describe() const {
  return state_flg ? "pressed" : "released";
}

void PointerEventTrigger::OnPointerDown(const PointerEvent&) {
  state_flg = true;
  On_Press.Invoke();
}

void PointerEventTrigger::OnPointerUp(const PointerEvent&) {
  state_flg = false;
  On_Release.Invoke();
}

void PointerEventTrigger::OnPointerHold(const PointerEvent&) {
  if (state_flg) On_Hold.Invoke();
}

// Leaving ends the press, so holds stop and need a new press to resume. OnPointerUp makes no such
// test: a release reported after an exit still fires On_Release.
void PointerEventTrigger::OnPointerExit(const PointerEvent&) {
  if (!state_flg) return;
  state_flg = false;
  On_Exit.Invoke();
}

// --- ContactEventTrigger ---

void ContactEventTrigger::Bind(ContactEventTrigger& self, Binder& b) {
  b.Ref("target", self.target);
  b.Events("Enter_Event", self.Enter_Event);
  b.Events("Stay_Event", self.Stay_Event);
  b.Events("Exit_Event", self.Exit_Event);
}

std::string ContactEventTrigger::Describe() const {
  return object_name.empty() ? "no contact" : "contact \"" + object_name + "\"";
}

// Compares names, not objects, so a target stands for every object of that name. A name listed
// twice makes the events fire twice per callback.
int ContactEventTrigger::Matches(const std::string& other_name) const {
  return static_cast<int>(std::count_if(
      target.begin(), target.end(), [&](const Object* t) { return t && t->name() == other_name; }));
}

void ContactEventTrigger::OnContactBegin(const ContactEvent& ev) {
  if (!ev.other) return;
  const std::string other = ev.other->name();
  object_name = other;
  for (int n = Matches(other); n > 0; --n) Enter_Event.Invoke();
}

void ContactEventTrigger::OnContactStay(const ContactEvent& ev) {
  if (!ev.other) return;
  const std::string other = ev.other->name();
  // A solid contact renews the name each time; others depend on the one already set, and without a
  // name Stay_Event is silent.
  if (ev.solid) object_name = other;
  // The name is tested on each round, since a Stay_Event may itself clear it through
  // SetObjectName.
  for (int n = Matches(other); n > 0; --n)
    if (!object_name.empty()) Stay_Event.Invoke();
}

void ContactEventTrigger::OnContactEnd(const ContactEvent& ev) {
  if (!ev.other) return;
  const std::string other = ev.other->name();
  object_name.clear();
  for (int n = Matches(other); n > 0; --n) Exit_Event.Invoke();
}

// --- CameraSizeUpdater ---

void CameraSizeUpdater::Bind(CameraSizeUpdater& self, Binder& b) {
  b.Enum("_baseType", self._baseType, {"Both", "Width", "Height"});
  b.Field("_baseWidth", self._baseWidth);
  b.Field("_baseHeight", self._baseHeight);
  b.Field("_pixelPerUnit", self._pixelPerUnit);
  b.Field("_isAlwaysUpdate", self._isAlwaysUpdate);
}

std::string CameraSizeUpdater::Describe() const {
  // Indexed by the enumerator's value, so the order must follow BaseType.
  static constexpr const char* kTypes[] = {"Both", "Width", "Height"};
  return fmt::format("{} base {:g}x{:g} at {:g} px/unit, aspect {:g}{}",
                     kTypes[static_cast<int>(_baseType)], _baseWidth, _baseHeight, _pixelPerUnit,
                     _currentAspect, _isAlwaysUpdate ? ", every frame" : "");
}

void CameraSizeUpdater::Awake() {
  UpdateOrthographicSize();
}

void CameraSizeUpdater::Update() {
  if (_isAlwaysUpdate) UpdateOrthographicSize();
}

void CameraSizeUpdater::OnValidate() {
  // Forgets the last aspect, so that changed base values are applied although the screen is the
  // same.
  _currentAspect = 0;
  UpdateOrthographicSize();
}

void CameraSizeUpdater::UpdateOrthographicSize() {
  Engine& e = engine();
  const Vec2 screen =
      e.platform().host ? e.platform().host->Facts().screen_size : e.reference_screen;
  // A screen without area (a window being created or minimised) has no shape to fit.
  if (!(screen.x > 0) || !(screen.y > 0)) return;
  const float aspect = screen.y / screen.x;
  if (Approximately(aspect, _currentAspect)) return;
  // Tested before the aspect is recorded, so corrected values are taken up by the next call.
  if (!(_baseWidth > 0) || !(_baseHeight > 0) || !(_pixelPerUnit > 0)) {
    Debug::LogWarningFormat("CameraSizeUpdater on \"{}\": base {}x{} at {} px/unit fits nothing",
                            owner().name(), _baseWidth, _baseHeight, _pixelPerUnit);
    return;
  }
  _currentAspect = aspect;
  if (!_camera) {
    Scene* s = owner().scene();
    if (!s) return;
    _camera = &s->main_camera;
  }
  const float size = _baseHeight / _pixelPerUnit / 2;
  const float base = _baseHeight / _baseWidth;
  float ortho = size;
  switch (_baseType) {
    case BaseType::Height:
      ortho = size;
      break;
    case BaseType::Width:
      ortho = size * aspect / base;
      break;
    // Keeps the whole base area in view. For a 1080x1920 base at 100 px/unit, a 1080x2340 screen
    // has aspect 2.167 against 1.778 and gets 11.7, which preserves the width of 10.8 units; a
    // 1536x2048 screen has 1.333 and stays at 9.6, with extra room at the sides.
    case BaseType::Both:
      ortho = base <= aspect ? size * aspect / base : size;
      break;
  }
  _camera->ortho_size = ortho;
}

// --- StageManager ---

void StageManager::Bind(StageManager& self, Binder& b) {
  b.Field("stageno", self.stageno);
}

std::string StageManager::Describe() const {
  return fmt::format("stage {}", stageno);
}

Seq StageManager::Start() {
  // Lets stageno outlive a scene change; the empty sequence returned below leaves nothing to wait
  // for.
  owner().KeepAcrossScenes();
  return {};
}

}  // namespace qm
