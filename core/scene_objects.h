// Small components that scene objects carry: a draggable thing kept inside limits, pointer and
// contact relays to event lists, a keeper of the town camera's size for the screen's shape, and
// the app-wide holder of a stage number. Sprite switchers live in engine/sprite_switcher.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/event_list.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/scene.h"
#include "engine/singleton.h"

namespace qm {

class Binder;

// Follows the pointer while it is dragged from the object's tap area, through the scene's main
// camera, at the depth the object had when the drag began.
class DragMoveObject : public Component {
 public:
  static constexpr std::string_view kTypeName = "DragMoveObject";
  bool limit_on = false;   // keep the object's local position inside [limit_min, limit_max]
  bool pause_flg = false;  // dragging is off (a stage sets it when the thing is done)
  Vec3 limit_min;
  Vec3 limit_max;
  Vec3 screen_point;  // where the object was on the screen when the drag began; z is its depth
  Vec3 offset;        // object position minus the pointer's world point when the drag began

  static void Bind(DragMoveObject& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }
  std::string Describe() const override;

  void OnPointerDown(const PointerEvent& ev) override;
  void OnPointerUp(const PointerEvent& ev) override;
  void OnDrag(const PointerEvent& ev) override;

 private:
  // The world point under a reference-screen point at a depth (distance in front of the camera).
  Vec3 WorldAt(Vec2 screen, float depth) const;
};

// Relays the pointer on the object's tap area to four event lists.
class PointerEventTrigger : public Component {
 public:
  static constexpr std::string_view kTypeName = "PointerEventTrigger";
  EventList On_Press;
  EventList On_Release;
  EventList On_Hold;
  EventList On_Exit;
  bool state_flg = false;  // pressed on the object, not yet released and not left

  static void Bind(PointerEventTrigger& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }
  std::string Describe() const override;

  void OnPointerDown(const PointerEvent& ev) override;
  void OnPointerUp(const PointerEvent& ev) override;
  // Runs On_Hold every frame the held pointer is over the object, while still pressed.
  void OnPointerHold(const PointerEvent& ev) override;
  // Leaving the object ends the press: On_Exit once; coming back does not hold again.
  void OnPointerExit(const PointerEvent& ev) override;
};

// Relays the object's contacts (solid collisions and trigger volumes) to event lists, for the
// objects named in `target`: each entry whose name matches counts once.
class ContactEventTrigger : public Component {
 public:
  static constexpr std::string_view kTypeName = "ContactEventTrigger";
  std::vector<Object*> target;  // objects whose names count (null entries are skipped)
  EventList Enter_Event;
  EventList Stay_Event;
  EventList Exit_Event;
  std::string object_name;  // the object in contact; empty when none

  static void Bind(ContactEventTrigger& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }
  std::string Describe() const override;

  void OnContactBegin(const ContactEvent& ev) override;
  // A solid contact refreshes object_name; Stay_Event runs only while object_name is not empty.
  void OnContactStay(const ContactEvent& ev) override;
  void OnContactEnd(const ContactEvent& ev) override;

 private:
  // How many entries of `target` carry that name.
  int Matches(const std::string& other_name) const;
};

// Keeps the town camera's orthographic size fitted to the screen's shape against a base screen.
class CameraSizeUpdater : public Component {
 public:
  static constexpr std::string_view kTypeName = "CameraSizeUpdater";
  enum class BaseType { Both = 0, Width = 1, Height = 2 };

  Camera* _camera = nullptr;  // the scene's main camera when not set
  BaseType _baseType = BaseType::Both;
  float _baseWidth = 1280;
  float _baseHeight = 1920;
  float _pixelPerUnit = 100;
  bool _isAlwaysUpdate = false;
  float _currentAspect = 0;  // the last screen shape handled, height / width

  static void Bind(CameraSizeUpdater& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }
  std::string Describe() const override;

  void Awake() override;
  // Always true: whether to refit every frame is read from _isAlwaysUpdate each frame.
  bool WantsUpdate() const override { return true; }
  void Update() override;
  // After the settings were edited: forgets the last shape and fits again.
  void OnValidate();
  // Fits the camera unless the screen's shape is (approximately) the one last handled. The screen
  // is the host's; the reference screen when there is no host.
  void UpdateOrthographicSize();
};

// The stage number the scene-change fader reads. One instance for the app's lifetime: a second
// one destroys its object when created; the first survives scene changes once it starts.
class StageManager : public Singleton<StageManager> {
 public:
  static constexpr std::string_view kTypeName = "StageManager";
  int stageno = 0;

  static void Bind(StageManager& self, Binder& b);
  std::string Describe() const override;
  Seq Start() override;
};

}  // namespace qm
