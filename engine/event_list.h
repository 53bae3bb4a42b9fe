// Event lists: ordered calls of named operations with fixed arguments, bound when a scene is built
// and invoked as a whole (buttons, lock panels, triggers). A call keeps its names for dumps and
// for scripts that press a button by the handler it is bound to.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qm {

struct EventCall {
  std::string target;  // the object (or component type) the call goes to
  std::string method;  // the operation's name, e.g. "BtnTap"
  std::string arg;     // the fixed argument as written in the scene, empty if none
  std::function<void()> fn;
  std::string origin;  // where the call is written: "file:line (component on 'Object', scene)"
};

class EventList {
 public:
  void Add(EventCall c) { calls_.push_back(std::move(c)); }
  // Runs every call in order. The list is copied first, so a call may rebind the list. A call
  // that throws is logged with its origin and the rest still run.
  void Invoke() const;
  bool Calls(std::string_view method) const;
  bool empty() const { return calls_.empty(); }
  const std::vector<EventCall>& calls() const { return calls_; }

 private:
  std::vector<EventCall> calls_;
};

}  // namespace qm
