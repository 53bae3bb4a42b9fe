// A group of toggles that act as radio buttons: at most one is on, and turning one on turns the
// others off. Toggles join the group they name when they wake; the group owns none of them.
#pragma once

#include <vector>

#include "engine/object.h"

namespace qm {

class Toggle;

class ToggleGroup : public Component {
 public:
  static constexpr std::string_view kTypeName = "ToggleGroup";

  // Whether a tap may turn the toggle that is on off again (none on).
  bool allow_switch_off = false;

  ToggleGroup() = default;
  // The toggles still in the group forget it.
  ~ToggleGroup() override;

  // Called by toggles: joins, leaves, and a toggle turned on (the others go off, in join order).
  void Join(Toggle* t);
  void Leave(Toggle* t);
  void NotifyOn(Toggle* on);
  // The toggle that is on, or null.
  Toggle* ActiveToggle() const;
  const std::vector<Toggle*>& toggles() const { return toggles_; }

  // A copy starts with no toggles: the copied toggles join it when they wake.
  std::unique_ptr<Component> Clone() const override;
  std::string_view TypeName() const override { return kTypeName; }
  std::string Describe() const override;

 private:
  ToggleGroup(const ToggleGroup&) = delete;
  std::vector<Toggle*> toggles_;
};

}  // namespace qm
