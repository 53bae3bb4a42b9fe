#include "engine/toggle.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/instantiate.h"
#include "engine/toggle_group.h"

namespace qm {

void Toggle::Awake() {
  if (group) {
    group->Join(this);
    joined_ = group;
    // Two toggles of a group that start on: the later one wins.
    if (is_on) group->NotifyOn(this);
  }
  ShowMark();
}

Toggle::~Toggle() {
  // Only a group it joined (a scene that never woke may already have freed the group it names).
  if (joined_) joined_->Leave(this);
}

void Toggle::ShowMark() {
  if (checkmark) checkmark->SetActive(is_on);
}

void Toggle::Set(bool on) {
  if (on == is_on) return;
  if (on && group) group->NotifyOn(this);
  is_on = on;
  ShowMark();
  if (changed) changed(*this);
  on_changed.Invoke();
}

void Toggle::OnClick(const PointerEvent&) {
  if (is_on && group && !group->allow_switch_off) return;
  Set(!is_on);
}

std::unique_ptr<Component> Toggle::Clone() const {
  auto copy = std::make_unique<Toggle>(*this);
  copy->changed = nullptr;
  copy->joined_ = nullptr;
  return copy;
}

void Toggle::Remap(const CloneMap& map) {
  checkmark = map.Of(checkmark);
  group = map.Of(group);
}

std::string Toggle::Describe() const {
  return fmt::format("{}{}", is_on ? "on" : "off", group ? " (grouped)" : "");
}

ToggleGroup::~ToggleGroup() {
  for (Toggle* t : toggles_) t->group = t->joined_ = nullptr;
}

void ToggleGroup::Join(Toggle* t) {
  if (std::find(toggles_.begin(), toggles_.end(), t) == toggles_.end()) toggles_.push_back(t);
}

void ToggleGroup::Leave(Toggle* t) {
  std::erase(toggles_, t);
}

void ToggleGroup::NotifyOn(Toggle* on) {
  // A copy: a listener may change the group.
  for (Toggle* t : std::vector(toggles_))
    if (t != on) t->Set(false);
}

Toggle* ToggleGroup::ActiveToggle() const {
  for (Toggle* t : toggles_)
    if (t->is_on) return t;
  return nullptr;
}

std::unique_ptr<Component> ToggleGroup::Clone() const {
  auto copy = std::make_unique<ToggleGroup>();
  copy->allow_switch_off = allow_switch_off;
  return copy;
}

std::string ToggleGroup::Describe() const {
  const Toggle* on = ActiveToggle();
  return fmt::format("{} toggles, on: {}", toggles_.size(), on ? on->owner().name() : "none");
}

}  // namespace qm
