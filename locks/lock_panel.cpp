/*
 * Finds keys by reading the calls bound to buttons, and logs each configuration error once per
 * panel. The panels' KeysFor methods build on FindKey, so a key is recognised by what its click
 * list calls, not by its object name.
 */
#include "locks/lock_panel.h"

#include <charconv>

#include "engine/debug.h"
#include "engine/event_list.h"
#include "engine/object.h"
#include "engine/tap_area.h"

namespace qm {

void LockPanel::ReportOnce(const std::string& what) {
  // The full text is the identity: the same message with another number in it is logged again.
  if (!reported_.insert(what).second) return;
  Debug::LogErrorFormat("{} on '{}': {}", MemberName(), PanelObject().name(), what);
}

namespace {

bool IsMethod(const EventCall& c, const std::vector<std::string_view>& methods) {
  for (std::string_view m : methods) {
    // "InputAction*" matches "InputAction02"; without the star the names must be equal.
    if (m.ends_with('*') ? std::string_view(c.method).starts_with(m.substr(0, m.size() - 1))
                         : c.method == m)
      return true;
  }
  return false;
}

std::optional<int> ParseInt(std::string_view s) {
  int v = 0;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, v);
  // Leftover characters count as failure, so "12a" gives nothing rather than 12.
  if (ec != std::errc() || p != end || s.empty()) return std::nullopt;
  return v;
}

// An object is tested before its children, so the outermost match on a branch wins. Destroyed
// children are skipped with everything below them.
Object* FindKeyIn(Object& o, const std::vector<std::string_view>& methods, const std::string* arg) {
  if (const auto* b = o.Get<Button>()) {
    for (const EventCall& c : b->on_click.calls())
      if (IsMethod(c, methods) && (!arg || c.arg == *arg)) return &o;
  }
  for (const auto& ch : o.children())
    if (!ch->destroyed())
      if (Object* f = FindKeyIn(*ch, methods, arg)) return f;
  return nullptr;
}

}  // namespace

Object* FindKey(Object& root, const std::vector<std::string_view>& methods,
                const std::string* arg) {
  return FindKeyIn(root, methods, arg);
}

std::optional<int> KeyNumberOf(const EventList& list,
                               const std::vector<std::string_view>& methods) {
  for (const EventCall& c : list.calls())
    if (IsMethod(c, methods))
      if (auto v = ParseInt(c.arg)) return v;
  return std::nullopt;
}

}  // namespace qm
