// The windowed run of the App: an SDL2 window (portrait, resizable, letterboxed, full screen on
// F11 / Alt+Enter), the SdlRenderer on the renderer CreateWindowRenderer picks (backends/sdl/
// window_renderer.h: vsync'd GPU, else SDL's software one), mouse and touch as the primary pointer,
// keyboard shortcuts for the shown back/close, tap and move buttons, an F1 debug overlay, real-time
// frame pacing that sleeps while nothing moves and no request is in flight, and pause on minimise
// or focus loss. Also the headless screenshot hook (an off-screen software renderer). Holds no
// game rules.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace qm {

class App;
class Engine;

// What a caller may watch of a windowed run (tests that drive the window from outside).
struct WindowedHooks {
  // On the main thread after every frame of the interactive loop, once the scene has started.
  std::function<void(Engine&)> after_frame;
};

// Runs the game the options ask for in a window (a script too: then every scripted frame is shown
// and `screenshot` reads the window's frame). Returns the process exit status (2: no window).
// Ends on the window's close (SDL_QUIT, also from SIGINT/SIGTERM or SDL_PushEvent).
int RunWindowed(App& app, std::ostream& out, std::ostream& err, const WindowedHooks& hooks = {});

// The `screenshot FILE` hook of a headless run: draws the App's current frame with an off-screen
// software renderer at 1080x1920 (made on first use) and writes it as PNG. The App must outlive it.
std::function<bool(const std::string& file, std::string* error)> HeadlessScreenshotHook(App& app);

// The keyboard shortcuts: which handlers a key presses (first shown button bound to one of them).
// Escape/Backspace: BtnBack, BtnClose (after BtnManager::BackKey, which closes an open panel);
// Space/Enter: BtnTap; Left/Right: BtnMoveLeft/Right;
// Up/Down: BtnMoveCenter. Empty for other keys. `key` is an SDL_Keycode.
std::vector<std::string> HandlersForKey(int key);

}  // namespace qm
