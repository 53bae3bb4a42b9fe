/*
 * Runs the bound calls in order and looks them up by method name; an entry with no function is
 * skipped when run, yet the lookup still finds it.
 */
#include "engine/event_list.h"

#include <exception>

#include "engine/debug.h"

namespace qm {

void EventList::Invoke() const {
  const auto calls = calls_;
  for (const auto& c : calls) {
    if (!c.fn) continue;
    try {
      c.fn();
    } catch (const std::exception& e) {
      Debug::LogErrorFormat("{}: call '{}.{}' ({}) failed: {}", c.origin, c.target, c.method, c.arg,
                            e.what());
    }
  }
}

bool EventList::Calls(std::string_view method) const {
  for (const auto& c : calls_)
    if (c.method == method) return true;
  return false;
}

}  // namespace qm
