#include "app/windowed.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "app/app.h"
#include "automation/script_runner.h"
#include "backends/desktop/desktop_opener.h"
#include "backends/sdl/frame_capture.h"
#include "backends/sdl/letterbox.h"
#include "backends/sdl/offscreen.h"
#include "backends/sdl/sdl_renderer.h"
#include "backends/sdl/sdl_text_input.h"
#include "backends/sdl/window_renderer.h"
#include "core/btn_manager.h"
#include "core/game_manager.h"
#include "engine/debug.h"
#include "engine/graphics.h"
#include "engine/tap_area.h"

namespace qm {

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kMaxFrame = 1.0 / 20;  // the game clock never jumps more than this per frame
constexpr int kStillFramesBeforeSleep = 12;
constexpr int kIdleWaitMs = 250;

// A hash of what a frame shows, to skip drawing frames that look like the last one.
size_t HashDrawList(const std::vector<DrawItem>& items) {
  size_t h = 1469598103934665603ull;
  auto mix = [&](const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  for (const DrawItem& d : items) {
    mix(d.name.data(), d.name.size());
    mix(&d.center, sizeof d.center);
    mix(&d.size, sizeof d.size);
    mix(&d.rotation, sizeof d.rotation);
    mix(&d.color, sizeof d.color);
    mix(&d.font_size, sizeof d.font_size);
    mix(&d.kind, sizeof d.kind);
    mix(&d.image_id, sizeof d.image_id);
    mix(&d.image_serial, sizeof d.image_serial);
    if (d.material) {
      mix(d.material->name.data(), d.material->name.size());
      for (const MaterialFloat& f : d.material->floats) mix(&f.value, sizeof f.value);
    }
  }
  return h;
}

std::vector<DebugBox> DebugBoxes(Engine& e) {
  std::vector<DebugBox> out;
  const float k = e.reference_screen.y / (2 * e.main_camera().ortho_size);
  for (Object* o : ShownObjects(e)) {
    const Vec3 sc = o->WorldScale();
    if (auto* t = o->Get<TapArea2D>()) {
      const Vec2 c = e.ScreenCenterOf(*o);
      const float w = t->size.x * sc.x, h = t->size.y * sc.y;
      out.push_back({c.x - w / 2, c.y - h / 2, w, h,
                     t->enabled ? Color{1, 0.9f, 0.1f, 1} : Color{0.6f, 0.6f, 0.6f, 0.8f},
                     o->name()});
    } else if (auto* t = o->Get<TapArea3D>()) {
      const Vec2 c = e.ScreenCenterOf(*o);
      const float w = t->size.x * sc.x * k, h = t->size.y * sc.y * k;
      if (c.x + w / 2 < 0 || c.x - w / 2 > e.reference_screen.x) continue;  // parked off screen
      out.push_back({c.x - w / 2, c.y - h / 2, w, h,
                     t->enabled ? Color{0.2f, 1, 1, 1} : Color{0.5f, 0.6f, 0.6f, 0.8f}, o->name()});
    }
  }
  return out;
}

// The pointer as the window reports it, turned into one state per frame so that a click whose
// down and up arrive in the same frame still reaches the engine as two frames.
class PointerFeed {
 public:
  void Push(bool down, Vec2 p) {
    if (!queue_.empty() && queue_.back().first == down) {
      queue_.back().second = p;
      return;
    }
    queue_.push_back({down, p});
  }
  void Move(Vec2 p) {
    if (queue_.empty())
      pos_ = p;
    else
      queue_.back().second = p;
  }
  bool pending() const { return !queue_.empty(); }
  // The state for the coming frame.
  void Feed(Engine& e) {
    if (!queue_.empty()) {
      down_ = queue_.front().first;
      pos_ = queue_.front().second;
      queue_.pop_front();
    }
    e.SetPointer(down_, pos_);
  }
  bool down() const { return down_; }

 private:
  std::deque<std::pair<bool, Vec2>> queue_;
  bool down_ = false;
  Vec2 pos_;
};

class Window {
 public:
  ~Window() {
    renderer_.reset();
    if (sdl_renderer_) SDL_DestroyRenderer(sdl_renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (ttf_) TTF_Quit();
    if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }

  bool Open(const App& app, std::ostream& err) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      err << fmt::format(
          "quenmora: cannot open a window: {} (run with --headless without a "
          "display)\n",
          SDL_GetError());
      return false;
    }
    video_ = true;
    // Without a display SDL may fall back to a driver that shows nothing; refuse it unless the
    // user asked for it by name (SDL_VIDEODRIVER).
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string d = driver ? driver : "";
    if ((d == "offscreen" || d == "dummy" || d == "evdev") && !SDL_getenv("SDL_VIDEODRIVER")) {
      err << "quenmora: no display to open a window on (run with --headless, or under xvfb-run)\n";
      return false;
    }
    if (TTF_Init() != 0) {
      err << fmt::format("quenmora: SDL_ttf: {}\n", TTF_GetError());
      return false;
    }
    ttf_ = true;
    // The pictures are read while the window, the renderer and the App start; the first frame
    // waits for them (BookReady).
    book_loading_ = std::async(std::launch::async, [this, dir = app.options().content_dir] {
      std::vector<PictureProblem> problems;
      book_.LoadDir(dir, problems);
      return problems;
    });
    err_ = &err;

    SDL_Rect usable{0, 0, 1080, 1920};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 1280, 1024};
    int w = 0, h = 0;
    FitWindowToScreen(usable.w, usable.h, ref_, &w, &h);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    window_ = SDL_CreateWindow("Quenmora", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
      err << fmt::format("quenmora: cannot open a window: {}\n", SDL_GetError());
      return false;
    }
    SDL_SetWindowMinimumSize(window_, 180, 320);
    sdl_renderer_ = CreateWindowRenderer(window_);
    if (!sdl_renderer_) {
      err << fmt::format("quenmora: no renderer: {}\n", SDL_GetError());
      return false;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(sdl_renderer_, &info) == 0) {
      vsync_ = info.flags & SDL_RENDERER_PRESENTVSYNC;
      renderer_name_ = info.name;
    }
    renderer_ = std::make_unique<SdlRenderer>(sdl_renderer_, book_, ref_);
    // Pictures rendered once are read back on later starts.
    renderer_->SetDiskCache(PictureCache::DefaultDir());
    Relayout();
    std::string why;
    if (!renderer_->Init(&why)) {
      err << "quenmora: " << why << "\n";
      return false;
    }
    return true;
  }

  void Relayout() {
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(sdl_renderer_, &ow, &oh);
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    dpi_x_ = ww > 0 ? float(ow) / ww : 1;
    dpi_y_ = wh > 0 ? float(oh) / wh : 1;
    lb_ = FitLetterbox(ow, oh, ref_);
    renderer_->SetRenderScale(lb_.scale);
    dirty = true;
  }

  void ToggleFullscreen() {
    const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    Relayout();
  }

  // A window point (window coordinates) as a reference-screen point.
  Vec2 ToReference(float wx, float wy) const {
    return WindowToReference(lb_, wx * dpi_x_, wy * dpi_y_);
  }
  // A rectangle of the reference screen (centre and size) in window coordinates.
  SDL_Rect ToWindowRect(Vec2 center, Vec2 size) const {
    const float sx = dpi_x_ > 0 ? lb_.scale / dpi_x_ : lb_.scale;
    const float sy = dpi_y_ > 0 ? lb_.scale / dpi_y_ : lb_.scale;
    const float ox = lb_.x / (dpi_x_ > 0 ? dpi_x_ : 1), oy = lb_.y / (dpi_y_ > 0 ? dpi_y_ : 1);
    return {static_cast<int>(ox + (center.x - size.x / 2) * sx),
            static_cast<int>(oy + (center.y - size.y / 2) * sy), static_cast<int>(size.x * sx),
            static_cast<int>(size.y * sy)};
  }
  Vec2 FingerToReference(float nx, float ny) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    return ToReference(nx * ww, ny * wh);
  }

  // Waits for the picture book (once) and prints its problems.
  void BookReady() {
    if (!book_loading_.valid()) return;
    for (const PictureProblem& p : book_loading_.get()) *err_ << p.ToString() << "\n";
  }

  void Show(Engine& e, bool overlay, const std::string& corner) {
    BookReady();
    const auto t0 = Clock::now();
    renderer_->Draw(e.BuildDrawList());
    if (overlay) renderer_->DrawDebug(DebugBoxes(e), corner);
    draw_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    renderer_->Present(lb_.x, lb_.y, lb_.w, lb_.h);
    dirty = false;
  }

  bool Screenshot(Engine& e, const std::string& file, std::string* error) {
    BookReady();
    renderer_->Draw(e.BuildDrawList());
    return renderer_->SaveScreenshot(file, error);
  }

  SdlRenderer& renderer() { return *renderer_; }
  std::pair<int, int> size() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {w, h};
  }
  bool vsync() const { return vsync_; }
  const std::string& renderer_name() const { return renderer_name_; }
  bool dirty = true;
  double draw_ms = 0;

 private:
  Vec2 ref_{1080, 1920};
  PictureBook book_;
  std::future<std::vector<PictureProblem>> book_loading_;
  std::ostream* err_ = nullptr;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdl_renderer_ = nullptr;
  std::unique_ptr<SdlRenderer> renderer_;
  Letterbox lb_;
  float dpi_x_ = 1, dpi_y_ = 1;
  bool video_ = false, ttf_ = false, vsync_ = false;
  std::string renderer_name_;
};

// Presses the first shown button bound to one of the handlers with an enabled tap area: a pointer
// down and up at its centre, queued on the feed.
bool PressShortcut(Engine& e, PointerFeed& feed, const std::vector<std::string>& handlers) {
  for (const std::string& h : handlers) {
    for (Object* o : ShownButtons(e, h)) {
      auto* t2 = o->Get<TapArea2D>();
      auto* t3 = o->Get<TapArea3D>();
      if (!((t2 && t2->enabled) || (t3 && t3->enabled))) continue;
      const Vec2 c = e.ScreenCenterOf(*o);
      feed.Push(true, c);
      feed.Push(false, c);
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<std::string> HandlersForKey(int key) {
  switch (key) {
    case SDLK_ESCAPE:
    case SDLK_BACKSPACE:
    case SDLK_AC_BACK:
      return {"BtnBack", "BtnClose"};
    case SDLK_SPACE:
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return {"BtnTap"};
    case SDLK_LEFT:
      return {"BtnMoveLeft"};
    case SDLK_RIGHT:
      return {"BtnMoveRight"};
    case SDLK_UP:
    case SDLK_DOWN:
      return {"BtnMoveCenter"};
    default:
      return {};
  }
}

std::function<bool(const std::string&, std::string*)> HeadlessScreenshotHook(App& app) {
  auto shooter = std::make_shared<std::unique_ptr<OffscreenRenderer>>();
  return [&app, shooter](const std::string& file, std::string* error) {
    if (!*shooter) {
      std::vector<PictureProblem> problems;
      *shooter = OffscreenRenderer::Create(app.options().content_dir, 1.f, error, &problems);
      if (!*shooter) return false;
    }
    return (*shooter)->Screenshot(app.engine().BuildDrawList(), file, error);
  };
}

int RunWindowed(App& app, std::ostream& out, std::ostream& err, const WindowedHooks& hooks) {
  Window win;
  // The sound card opens on a thread of its own; SDL stops no subsystem before it is done.
  struct AudioJoin {
    App& app;
    ~AudioJoin() { app.AttachAudioWhenOpen(true); }
  } audio_join{app};
  if (!win.Open(app, err)) return 2;
  // Web pages are laid out with the font the window draws their text in; without the window
  // again, with the headless rule.
  struct MeasureReset {
    App& app;
    ~MeasureReset() { app.webviews().SetTextMeasure(HalfWidthMeasure); }
  } measure_reset{app};
  app.webviews().SetTextMeasure(
      [&win, scale = app.webviews().page_scale](std::string_view text, float px, bool) {
        return win.renderer().MeasureLine(text, px * scale) / scale;
      });
  // The device's screen is the window: its shape tells a phone from a tablet.
  auto note_screen = [&] {
    const auto [w, h] = win.size();
    app.host().MutableFacts().screen_size = {static_cast<float>(w), static_cast<float>(h)};
  };
  note_screen();
  bool running = true;
  bool overlay = false;
  PointerFeed feed;
  // Text fields type through SDL's text input and the input method while they have the focus.
  SdlTextInput text_entry(
      app.text_input(), [&win](Vec2 c, Vec2 s) { return win.ToWindowRect(c, s); },
      [&win](std::string_view text, float px) { return win.renderer().MeasureLine(text, px); });
  auto handle = [&](const SDL_Event& ev, Engine* e) {
    if (text_entry.Handle(ev)) {
      win.dirty = true;
      return;
    }
    switch (ev.type) {
      case SDL_QUIT:
        running = false;
        break;
      case SDL_WINDOWEVENT:
        switch (ev.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            win.Relayout();
            note_screen();
            break;
          case SDL_WINDOWEVENT_EXPOSED:
            win.dirty = true;
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
          case SDL_WINDOWEVENT_FOCUS_LOST:
            if (e) e->SetPaused(true);
            break;
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_FOCUS_GAINED:
          case SDL_WINDOWEVENT_SHOWN:
            if (e) e->SetPaused(false);
            win.dirty = true;
            break;
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (ev.button.which != SDL_TOUCH_MOUSEID && ev.button.button == SDL_BUTTON_LEFT)
          feed.Push(ev.type == SDL_MOUSEBUTTONDOWN, win.ToReference(ev.button.x, ev.button.y));
        break;
      case SDL_MOUSEMOTION:
        if (ev.motion.which != SDL_TOUCH_MOUSEID)
          feed.Move(win.ToReference(ev.motion.x, ev.motion.y));
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
        feed.Push(ev.type == SDL_FINGERDOWN, win.FingerToReference(ev.tfinger.x, ev.tfinger.y));
        break;
      case SDL_FINGERMOTION:
        feed.Move(win.FingerToReference(ev.tfinger.x, ev.tfinger.y));
        break;
      case SDL_KEYDOWN: {
        const SDL_Keycode k = ev.key.keysym.sym;
        if (k == SDLK_F11 ||
            ((k == SDLK_RETURN || k == SDLK_KP_ENTER) && (ev.key.keysym.mod & KMOD_ALT))) {
          win.ToggleFullscreen();
        } else if (k == SDLK_F1) {
          overlay = !overlay;
          win.dirty = true;
        } else if (e && !ev.key.repeat) {
          // The back key closes an open panel first, as the panel's own close button does.
          GameManager* gm = GameManager::Current();
          const bool back = k == SDLK_ESCAPE || k == SDLK_BACKSPACE || k == SDLK_AC_BACK;
          if (!(back && gm && gm->btn && gm->btn->BackKey()))
            PressShortcut(*e, feed, HandlersForKey(k));
        }
        break;
      }
    }
  };

  // The game's own screenshots read the frame the window drew last.
  RendererFrameCapture frame_capture(win.renderer());
  app.frame_capture = &frame_capture;
  if (!app.options().script.empty()) {
    // A script in a window: every scripted frame is shown; screenshots read the window's frame.
    app.screenshot_hook = [&](const std::string& file, std::string* error) {
      return win.Screenshot(app.engine(), file, error);
    };
    size_t shown_hash = 0;
    app.frame_hook = [&] {
      SDL_Event ev;
      while (SDL_PollEvent(&ev)) handle(ev, nullptr);
      // A frame that looks like the one on screen is not drawn again.
      const size_t h = HashDrawList(app.engine().BuildDrawList());
      if (h == shown_hash && !win.dirty && !overlay) return;
      shown_hash = h;
      win.Show(app.engine(), overlay, {});
    };
    return app.RunScript();
  }

  if (!app.Init() || !app.StartScene()) return 1;
  // Played in a window: the addresses the game opens (recorded by the host as in every run) go on
  // to the desktop's opener, which checks them against the address rule once more.
  DesktopOpener opener;
  app.host().open_in_browser = [&opener](std::string_view url) { opener.Open(url); };
  struct ForgetOpener {
    App& app;
    ~ForgetOpener() { app.host().open_in_browser = nullptr; }
  } forget_opener{app};
  Engine& e = app.engine();
  win.BookReady();  // before the engine may draw through the renderer
  e.platform().renderer = &win.renderer();

  // --frames N: N frames, then quit; the first presented one is announced (the start-up
  // benchmark times it).
  const std::optional<int> frames = app.options().frames;
  int stepped = 0;
  bool announced = false;
  auto announce = [&] {
    if (!frames || announced) return;
    announced = true;
    const auto [w, h] = win.size();
    out << fmt::format("window {}x{}\nfirst frame presented", w, h) << std::endl;
  };

  auto last = Clock::now();
  size_t last_hash = 0;
  uint64_t releases_seen = e.asset_release_requests();
  int still = 0;
  double frame_ms = 0;
  while (running) {
    // A request in flight is advanced frame by frame and watched on the game clock: the loop
    // keeps stepping at its pace until it is answered.
    const bool waiting_on_network = e.platform().http && e.platform().http->InFlight() > 0;
    const bool idle = !win.dirty && !feed.pending() && !feed.down() &&
                      still >= kStillFramesBeforeSleep && e.Idle() && !waiting_on_network;
    SDL_Event ev;
    if (e.paused() || idle) {
      if (SDL_WaitEventTimeout(&ev, e.paused() ? 1000 : kIdleWaitMs)) handle(ev, &e);
    }
    while (SDL_PollEvent(&ev)) handle(ev, &e);
    if (!running || (frames && stepped >= *frames)) break;
    const auto now = Clock::now();
    const double dt = std::min(std::chrono::duration<double>(now - last).count(), kMaxFrame);
    last = now;
    if (e.paused()) {
      if (win.dirty) win.Show(e, overlay, "paused");
      continue;
    }
    const auto t0 = Clock::now();
    feed.Feed(e);
    e.Step(dt);
    ++stepped;
    frame_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (hooks.after_frame) hooks.after_frame(e);
    if (e.asset_release_requests() != releases_seen) {  // a fader asked before a scene load
      releases_seen = e.asset_release_requests();
      win.renderer().ReleaseUnused();
    }
    const size_t h = HashDrawList(e.BuildDrawList());
    if (h != last_hash || win.dirty || overlay) {
      last_hash = h;
      still = 0;
      win.Show(e, overlay,
               overlay ? fmt::format("{}  step {:.2f} ms  draw {:.2f} ms  dt {:.1f} ms  {}",
                                     e.ActiveSceneName(), frame_ms, win.draw_ms, dt * 1000,
                                     win.renderer_name())
                       : std::string());
      announce();
      if (win.vsync()) continue;  // the present waited for the display
    } else {
      ++still;
    }
    // No present this frame (or no vsync): hold the frame to about 60 Hz.
    const double spent = std::chrono::duration<double>(Clock::now() - now).count();
    if (spent < 1.0 / 60) SDL_Delay(static_cast<Uint32>((1.0 / 60 - spent) * 1000));
  }
  return 0;
}

}  // namespace qm
