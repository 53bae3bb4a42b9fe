// SDL's text input as the platform's: the field that has the entry gets SDL_TEXTINPUT's text,
// SDL_TEXTEDITING's composition and Backspace; keys are the field's while it types (but the back
// key and the window's keys); the field's rectangle goes to SDL when entry starts.
#include "backends/sdl/sdl_text_input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace qm {
namespace {

struct Recorder : TextSink {
  std::vector<std::string> log;
  void OnTextInput(std::string_view t) override { log.push_back("text " + std::string(t)); }
  void OnTextComposition(std::string_view t, int cursor) override {
    log.push_back("compose " + std::string(t) + " " + std::to_string(cursor));
  }
  void OnTextErase() override { log.push_back("erase"); }
};

SDL_Event Key(SDL_Keycode k) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = k;
  return e;
}

TEST(SdlTextInput, TheFieldWithTheEntryGetsTextCompositionAndErasing) {
  TextInput input;
  std::vector<Vec2> rects;
  Recorder field;
  {
    SdlTextInput sdl(
        input,
        [&](Vec2 c, Vec2 s) {
          rects.push_back(c);
          rects.push_back(s);
          return SDL_Rect{0, 0, 10, 10};
        },
        nullptr);
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    std::strcpy(typed.text.text, "あ");
    EXPECT_FALSE(sdl.Handle(typed)) << "no field has the entry";
    EXPECT_FALSE(sdl.Handle(Key(SDLK_SPACE)));

    input.Start(field, {540, 960}, {600, 100});
    EXPECT_EQ(rects, (std::vector<Vec2>{{540, 960}, {600, 100}}));
    EXPECT_TRUE(sdl.Handle(typed));
    SDL_Event editing{};
    editing.type = SDL_TEXTEDITING;
    std::strcpy(editing.edit.text, "まつ");
    editing.edit.start = 1;
    EXPECT_TRUE(sdl.Handle(editing));
    EXPECT_TRUE(sdl.Handle(Key(SDLK_BACKSPACE)));
    EXPECT_TRUE(sdl.Handle(Key(SDLK_SPACE))) << "a typing key presses no game button";
    EXPECT_TRUE(sdl.Handle(Key(SDLK_RETURN)));
    EXPECT_FALSE(sdl.Handle(Key(SDLK_ESCAPE))) << "the back key still closes the panel";
    EXPECT_FALSE(sdl.Handle(Key(SDLK_F11)));
    EXPECT_EQ(field.log, (std::vector<std::string>{"text あ", "compose まつ 1", "erase"}));
    input.Stop(field);
    EXPECT_FALSE(sdl.Handle(typed));
  }
  // Gone with the window: starting entry no longer reaches SDL.
  input.Start(field, {0, 0}, {1, 1});
  EXPECT_EQ(rects.size(), 2u);
  EXPECT_EQ(input.sink(), &field);
}

}  // namespace
}  // namespace qm
