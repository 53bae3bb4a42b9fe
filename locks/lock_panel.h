// What the three families of lock input panels share (toggle, number and letter panels): the
// question a walkthrough script asks of a panel (which keys to tap for a text), and the once-only
// report of configuration errors under the panel's object name. It holds no entry.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class Object;
class EventList;

class LockPanel {
 public:
  virtual ~LockPanel() = default;

  // The key objects to tap, in order, so that the panel checks `text` (its first configured
  // answer when `text` is not given), starting from what the panel shows now. The objects belong
  // to the scene. A key is an object whose Button calls the key operation with the key's
  // argument: the stage's InputAction01/02 (any InputAction...) or the panel's own ToggleInput/
  // TenkeyInput with the key number; TextInput with the key's text and TextCheck for letter
  // panels. Keys are searched below the panel's object first (for toggle panels also below its
  // elements), then below its parent (the close-up). Empty with `error` set when the text cannot
  // be typed or a key is missing.
  virtual std::vector<Object*> KeysFor(const std::optional<std::string>& text,
                                       std::string* error) = 0;

  // The object carrying the panel; names it in reports and walkthrough commands.
  virtual Object& PanelObject() const = 0;
  // The member name ("St01_Input", "SoftKeyboard"...).
  virtual std::string_view MemberName() const = 0;

  // Configuration errors found so far (each reported once through Debug::LogError).
  const std::set<std::string>& reported() const { return reported_; }
  // Reports a configuration error of this panel (or of the keys feeding it) once:
  // "<member> on '<object>': <what>".
  void ReportOnce(const std::string& what);

 private:
  std::set<std::string> reported_;
};

// The first object at or below `root` (depth first, shown or not) whose Button's click list has a
// call to one of `methods` with the fixed argument `arg` (any argument when `arg` is null). A
// method ending in '*' matches every method with that prefix ("InputAction*").
Object* FindKey(Object& root, const std::vector<std::string_view>& methods, const std::string* arg);

// The number a key call carries: the first call of `list` to one of `methods` whose argument is
// a decimal integer; nullopt when there is none.
std::optional<int> KeyNumberOf(const EventList& list, const std::vector<std::string_view>& methods);

}  // namespace qm
