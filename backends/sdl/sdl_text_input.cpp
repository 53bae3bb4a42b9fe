#include "backends/sdl/sdl_text_input.h"

#include <string>

namespace qm {

SdlTextInput::SdlTextInput(TextInput& input, ToWindow to_window, Measure measure) : input_(input) {
  SDL_StopTextInput();
#if SDL_VERSION_ATLEAST(2, 0, 22)
  SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
#endif
  SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
  TextInput::Device d;
  d.start = [to_window](Vec2 center, Vec2 size) {
    SDL_Rect rc = to_window(center, size);
    SDL_SetTextInputRect(&rc);
    SDL_StartTextInput();
  };
  d.stop = [] { SDL_StopTextInput(); };
  d.measure = std::move(measure);
  input_.SetDevice(std::move(d));
}

SdlTextInput::~SdlTextInput() {
  input_.SetDevice({});
  SDL_StopTextInput();
}

bool SdlTextInput::Handle(const SDL_Event& ev) {
  TextSink* sink = input_.sink();
#if SDL_VERSION_ATLEAST(2, 0, 22)
  if (ev.type == SDL_TEXTEDITING_EXT) {
    // A composition longer than SDL_TEXTEDITING's 32 bytes; the event's text is ours to free.
    if (sink) sink->OnTextComposition(ev.editExt.text ? ev.editExt.text : "", ev.editExt.start);
    SDL_free(ev.editExt.text);
    return sink != nullptr;
  }
#endif
  if (!sink) return false;
  switch (ev.type) {
    case SDL_TEXTINPUT:
      sink->OnTextInput(ev.text.text);
      return true;
    case SDL_TEXTEDITING:
      sink->OnTextComposition(ev.edit.text, ev.edit.start);
      return true;

    case SDL_KEYDOWN:
      switch (ev.key.keysym.sym) {
        case SDLK_BACKSPACE:
          // While composing, the input method erases inside the composition (the field
          // ignores it).
          sink->OnTextErase();
          return true;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
        case SDLK_F1:
        case SDLK_F11:
          return false;  // the back key and the window's keys still work
        default:
          // Typing keys (space, Return, the arrows) type; they press no game button.
          return true;
      }
    default:
      return false;
  }
}

}  // namespace qm
