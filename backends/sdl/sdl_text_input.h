// The platform's text input on SDL: entry starts SDL's text input (SDL_StartTextInput, with the
// field's rectangle for the input method's candidates) and stops it; SDL_TEXTINPUT commits text,
// SDL_TEXTEDITING shows the composition, Backspace erases. Hooked into a TextInput for the life
// of the window; it keeps no text.
#pragma once

#include <SDL.h>

#include <functional>

#include "platform/text_input.h"

namespace qm {

class SdlTextInput {
 public:
  // From reference-screen pixels (origin top left) to window pixels.
  using ToWindow = std::function<SDL_Rect(Vec2 center, Vec2 size)>;
  using Measure = std::function<float(std::string_view utf8, float font_px)>;

  // Hooks SDL into `input` (stopping the text input SDL starts by itself) until destroyed.
  SdlTextInput(TextInput& input, ToWindow to_window, Measure measure);
  ~SdlTextInput();
  SdlTextInput(const SdlTextInput&) = delete;
  SdlTextInput& operator=(const SdlTextInput&) = delete;

  // Feeds one event to the field that has the entry; true when it was the field's (typed text,
  // the composition, or any key but the back key, F1 and F11), so nothing else acts on it.
  bool Handle(const SDL_Event& ev);

 private:
  TextInput& input_;
};

}  // namespace qm
