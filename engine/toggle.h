// A toggle (check box): a tap on its object's tap area switches it on or off, shows its check
// mark while on and tells its listeners after every change. In a ToggleGroup it acts as a radio
// button. It owns neither its check mark nor its group.
#pragma once

#include <functional>

#include "engine/event_list.h"
#include "engine/object.h"

namespace qm {

class ToggleGroup;

class Toggle : public Component {
 public:
  static constexpr std::string_view kTypeName = "Toggle";

  bool is_on = false;            // the starting state, then the current one
  Object* checkmark = nullptr;   // shown while on (may be null)
  ToggleGroup* group = nullptr;  // null: a free check box
  EventList on_changed;          // after every change, from scenes
  // After every change, before on_changed, from code (the owner of the listener sets it again
  // on a copied toggle: a copy starts without one).
  std::function<void(Toggle&)> changed;

  // Switches the toggle; nothing happens when it already is so. Turning a grouped toggle on turns
  // the group's other toggles off first (each tells its listeners).
  void Set(bool on);
  bool IsOn() const { return is_on; }

  void Awake() override;
  ~Toggle() override;
  // A tap flips it; a grouped toggle that is on stays on unless the group allows none.
  void OnClick(const PointerEvent&) override;

  std::unique_ptr<Component> Clone() const override;
  void Remap(const CloneMap& map) override;
  std::string_view TypeName() const override { return kTypeName; }
  std::string Describe() const override;

 private:
  friend class ToggleGroup;
  void ShowMark();
  ToggleGroup* joined_ = nullptr;  // the group it joined when it woke
};

}  // namespace qm
