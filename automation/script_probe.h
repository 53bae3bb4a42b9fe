// What a walkthrough script may ask of a scene's controller: where the player is, what is open,
// held and shown in the message window, whether the scene takes input, and the two game moves a
// script can make directly. A controller implements it (usually as a component of its scene);
// the script runner finds it and never reaches into the controller otherwise.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class Object;
class Engine;
class Scene;

class ScriptProbe {
 public:
  virtual ~ScriptProbe() = default;

  // The location number shown now.
  virtual int Location() const = 0;
  // The name of the close-up open on top, or empty when none is open.
  virtual std::string Closeup() const = 0;
  // The items in the inventory, in box order.
  virtual std::vector<std::string> Items() const = 0;
  // The selected item's name, or empty when none is selected.
  virtual std::string SelectedItem() const = 0;
  // The message window's text as the player reads it now (without markup).
  virtual std::string MessageText() const = 0;
  // Whether the message window is still typing its text (the entry is not yet fully shown).
  virtual bool Typing() const = 0;
  // Why the scene does not take input now ("text typing", "event mode", "cover up"), or empty
  // when it does. The runner adds "scene change pending" on its own.
  virtual std::string Busy() const = 0;

  // Moves straight to location `n` as the controller's numbered move does. Returns an error text,
  // empty on success.
  virtual std::string MoveTo(int n) = 0;
  // The key objects to tap, in order, to type `text` into the lock panel `panel` (its configured
  // answer when `text` is not given). The objects belong to the scene; an empty list with `error`
  // set means the panel or a key was not found.
  virtual std::vector<Object*> KeysFor(std::string_view panel,
                                       const std::optional<std::string>& text,
                                       std::string* error) = 0;
  // Game seconds the runner leaves between two key taps, so the panel's input limiters let the
  // next key through.
  virtual double KeyGap() const { return 0.25; }
};

// The probe of the active scene: the first component (depth first) implementing ScriptProbe, or
// null when the scene has no controller that provides one.
ScriptProbe* FindScriptProbe(Engine& engine);

}  // namespace qm
