#include "engine/event_list.h"

namespace qm {

void EventList::Invoke() const {
  const auto calls = calls_;
  for (const auto& c : calls)
    if (c.fn) c.fn();
}

bool EventList::Calls(std::string_view method) const {
  for (const auto& c : calls_)
    if (c.method == method) return true;
  return false;
}

}  // namespace qm
