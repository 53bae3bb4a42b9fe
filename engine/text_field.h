// A text input field: a tap on its object's tap area gives it the focus, and while it has it the
// platform's text input types into it (committed text, the input method's composition shown
// underlined at the caret, erasing), up to a length cap. Its label shows the text; a placeholder
// shows while it is empty. It owns its text, not the label or the device.
#pragma once

#include <functional>
#include <string>

#include "engine/event_list.h"
#include "engine/object.h"
#include "platform/text_input.h"

namespace qm {

class Label;

class TextField : public Component, public TextSink {
 public:
  static constexpr std::string_view kTypeName = "TextField";

  Label* label = nullptr;         // shows the text (default: the object's own label)
  Object* placeholder = nullptr;  // shown while there is no text and no composition
  int max_length = 100;           // characters of committed text at most
  EventList on_changed;           // after every change of the committed text, from scenes
  // The same, from code (a copied field starts without one).
  std::function<void(TextField&)> changed;

  // The committed text (UTF-8) and the composition still being converted.
  const std::string& text() const { return text_; }
  const std::string& composition() const { return composition_; }
  // Replaces the text (control characters dropped, cut to max_length); tells the listeners
  // when it changed.
  void SetText(std::string_view utf8);
  bool focused() const { return focused_; }
  // Takes the platform's text input (nothing without one, or while the object is hidden).
  void Focus();
  // Lets it go; a composition in progress is dropped.
  void Blur();

  // TextSink.
  void OnTextInput(std::string_view utf8) override;
  void OnTextComposition(std::string_view utf8, int cursor) override;
  void OnTextErase() override;

  TextField() = default;
  ~TextField() override;
  void Awake() override;
  void OnClick(const PointerEvent&) override { Focus(); }
  // The caret and the composition's underline, while focused.
  void DrawImmediate(ImmediateGui& gui) override;

  std::unique_ptr<Component> Clone() const override;
  void Remap(const CloneMap& map) override;
  std::string_view TypeName() const override { return kTypeName; }
  std::string Describe() const override;

 protected:
  TextField(const TextField& o);

 private:
  void Refresh();
  void Changed();
  // After every frame while focused: the focus goes when the object is hidden or a press
  // landed elsewhere.
  void Watch();

  std::string text_;
  std::string composition_;
  int composition_cursor_ = 0;
  bool focused_ = false;
  TextInput* input_ = nullptr;  // the input that has us, while focused
  uint64_t watch_ = 0;          // the late update that runs Watch, while focused
};

// Characters (code points) in UTF-8 text.
size_t Utf8Length(std::string_view utf8);
// The first `n` characters of UTF-8 text.
std::string_view Utf8Prefix(std::string_view utf8, size_t n);

}  // namespace qm
