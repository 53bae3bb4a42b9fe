// The runtime's frame loop: one game clock, the loaded scenes, pointer input and its routing to
// tap areas, per-object pointer and contact events, component updates, sequences, tweens, scene
// loading (deferred to the end of the frame) and the drawing list. Outside services are reached
// through `platform()`; nothing here reads the wall clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/immediate_gui.h"
#include "engine/main_loop_dispatcher.h"
#include "engine/scene.h"
#include "engine/scene_load.h"
#include "engine/sequence.h"
#include "platform/platform.h"

namespace qm {

class Tween;

// The primary pointer as the frame loop sees it.
struct Pointer {
  bool held = false;             // down now
  bool down_this_frame = false;  // went down in this frame
  bool up_this_frame = false;    // went up in this frame
  Vec2 position;                 // reference-screen point, origin top left, y down
};

// How a loaded scene joins the ones already loaded.
enum class LoadMode {
  Single,          // replaces every loaded scene
  Additive,        // added beside them; the active scene stays what it was
  AdditiveActive,  // added beside them and made the active scene: what the player looks at now
};

class Engine {
 public:
  // Builds a scene by name. Returns null (and reports why) when the scene cannot be built.
  using SceneBuilder = std::function<std::unique_ptr<Scene>(Engine&, const std::string& name)>;

  explicit Engine(Platform platform);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine();

  Platform& platform() { return platform_; }

  // --- scenes ---
  void SetSceneBuilder(SceneBuilder b) { builder_ = std::move(b); }
  // Requests a scene load; it happens at the end of the current frame (or of the next Step). The
  // answer tells the caller, from then on, whether the scene was loaded or why it was not (a
  // failed load leaves the current scenes as they are).
  SceneLoad LoadScene(const std::string& name, LoadMode mode = LoadMode::Single);
  // Loads a scene now, outside any frame (start-up and tests). False if it could not be built.
  bool LoadSceneNow(const std::string& name, LoadMode mode = LoadMode::Single);
  // Installs an already built scene now (tests build scenes in code).
  Scene& AdoptScene(std::unique_ptr<Scene> s, LoadMode mode = LoadMode::Single);
  // Unloads one loaded scene (an additive one, as a rule) at the end of the frame: its objects
  // are destroyed as a replaced scene's are. False if the scene is not loaded here.
  bool UnloadScene(const Scene& s);
  // The scene the player is looking at: its camera draws and casts the taps' rays, its objects
  // are looked up first, scripts see its name. The first loaded scene unless another was made
  // active (LoadMode::AdditiveActive, SetActiveScene) and is still loaded.
  Scene* active_scene() const;
  // Makes a loaded scene the active one; false (nothing changed) if it is not loaded here.
  bool SetActiveScene(const Scene& s);
  std::string ActiveSceneName() const;
  const std::vector<std::unique_ptr<Scene>>& scenes() const { return scenes_; }
  Scene& persistent_scene() { return *persistent_; }
  bool scene_change_pending() const { return !pending_loads_.empty(); }
  std::vector<std::function<void(Scene&)>> on_scene_loaded;
  // The last scene a load was requested for (kept when the build failed).
  const std::string& last_requested_scene() const { return last_requested_; }
  const std::string& last_load_error() const { return last_load_error_; }

  // The first object of that name in any loaded scene (active scene first, then the others,
  // then the objects kept across scenes).
  Object* Find(std::string_view name) const;

  // --- frame ---
  // Runs one frame of `dt` seconds of game time.
  void Step(double dt);
  double time() const { return time_; }
  double delta_time() const { return dt_; }
  uint64_t frame() const { return frame_; }
  Scheduler& scheduler() { return scheduler_; }
  // Actions posted from any thread, run at the start of each frame after the platform's updates.
  MainLoopDispatcher& dispatcher() { return dispatcher_; }
  // Further platform services advanced at the start of each frame with the frame's `dt`, after
  // the audio and HTTP updates and before the dispatcher drains (e.g. a simulated ad network).
  std::vector<std::function<void(double dt)>> platform_updates;

  // --- input ---
  // The platform's input for the coming frame: whether the primary pointer is down and where.
  void SetPointer(bool down, Vec2 screen);
  const Pointer& pointer() const { return pointer_; }
  // The shown object with an enabled 2D tap area under the point (highest depth, then the one
  // later in the tree), or null.
  Object* HitTest2D(Vec2 screen) const;
  // The shown object with an enabled 3D tap area hit by the ray from the main camera through the
  // point (the nearest, then the one later in the tree), or null.
  Object* Raycast3D(Vec2 screen) const;
  // 2D first, then the ray: what a tap at this point reaches.
  Object* HitTest(Vec2 screen) const;
  // The press in progress ends here: the object it went down on gets no drag, up or click (a
  // scroll view that took the gesture).
  void CancelPress() { pressed_ = nullptr; }

  // --- coordinates ---
  Vec2 reference_screen{1080, 1920};
  Vec2 ScreenToUI(Vec2 s) const;
  Vec2 UIToScreen(Vec2 u) const;
  Vec3 ScreenToWorld(Vec2 s) const;
  Vec2 WorldToScreen(const Vec3& w) const;
  // Where an object appears on the reference screen (its tap area's centre if it has one).
  Vec2 ScreenCenterOf(const Object& o) const;
  const Camera& main_camera() const;

  // --- tweens (kept in a list so a frame touches only the playing ones) ---
  void RegisterTween(Tween* t);
  void UnregisterTween(Tween* t);
  size_t PlayingTweens() const;

  // Nothing moves by itself: no tween plays, no sequence waits on game time, no scene load is
  // pending and every scene has started. A front end may then skip drawing and sleep until input.
  // (Per-frame component updates are not seen here; the front end also compares draw lists.)
  bool Idle() const;

  // --- late updates ---
  // Hooks run every frame after all other updates (components, sequences, tweens, contacts) and
  // before the immediate-mode pass: for what must follow where everything else has moved. One
  // added or removed while the hooks run takes effect in the next frame.
  using LateUpdateToken = uint64_t;
  LateUpdateToken AddLateUpdate(std::function<void()> hook);
  void RemoveLateUpdate(LateUpdateToken token);

  // --- app life ---
  void SetPaused(bool paused);
  bool paused() const { return paused_; }
  // Runs at the end of every frame, after deferred removals and loads.
  std::vector<std::function<void()>> on_end_of_frame;

  // --- drawing ---
  // The draw list of the current state, back to front, with the last immediate-mode pass and then
  // the shown web views on top.
  // Only built when something draws.
  std::vector<DrawItem> BuildDrawList() const;
  void Render();

  // --- immediate-mode pass (engine/immediate_gui.h) ---
  // A registered component's DrawImmediate runs every frame while its object is shown. A component
  // registers once (again: nothing happens) and unregisters before it goes. `on_top` drawers run
  // after all the others (what covers the whole game, such as an ad on screen).
  void RegisterGui(Component* c, bool on_top = false);
  void UnregisterGui(Component* c);
  const ImmediateGui& gui() const { return gui_; }

  // Asks the platform to let go of the assets nothing draws any more (the renderer's textures
  // and text); done by the time the call returns where a renderer is attached, else by the front
  // end before its next frame (it watches asset_release_requests()).
  void ReleaseUnusedAssets();
  uint64_t asset_release_requests() const { return asset_release_requests_; }

  // Called by objects when they are destroyed, so the frame can sweep them.
  void NoteDestroyed() { destroy_pending_ = true; }

 private:
  void RunStarts();
  void DispatchPointer();
  void UpdateComponents();
  void AdvanceTweens();
  void UpdateContacts();
  void RunLateUpdates();
  void RunImmediatePass();
  void EndOfFrame();
  void SweepDestroyed();
  bool BuildAndInstall(const std::string& name, LoadMode mode);
  struct PendingLoad {
    std::string name;
    LoadMode mode;
    std::shared_ptr<SceneLoad::Record> record;
  };
  void Awaken(Scene& s);

  Platform platform_;
  SceneBuilder builder_;
  std::unique_ptr<Scene> persistent_;
  std::vector<std::unique_ptr<Scene>> scenes_;
  const Scene* active_ = nullptr;  // made active explicitly; null: the first loaded scene
  std::vector<PendingLoad> pending_loads_;
  std::string last_requested_;
  std::string last_load_error_;
  Scheduler scheduler_;
  MainLoopDispatcher dispatcher_;
  std::vector<Tween*> tweens_;
  double time_ = 0;
  double dt_ = 0;
  uint64_t frame_ = 0;
  Pointer pointer_;
  bool next_down_ = false;
  Vec2 next_pos_;
  Object* pressed_ = nullptr;  // object the pointer went down on, until it goes up
  bool pressed_over_ = false;
  bool web_took_press_ = false;  // this frame's press landed on a shown web view
  bool paused_ = false;
  bool destroy_pending_ = false;
  struct ContactPair {
    Object* a;
    Object* b;
  };
  std::vector<ContactPair> contacts_;
  mutable std::vector<std::string> draw_text_;  // backing store for draw-list strings
  ImmediateGui gui_;
  std::vector<Component*> gui_drawers_;
  std::vector<std::pair<LateUpdateToken, std::function<void()>>> late_updates_;
  LateUpdateToken last_late_update_ = 0;
  std::vector<Component*> top_gui_drawers_;
  std::vector<const Scene*> pending_unloads_;
  uint64_t asset_release_requests_ = 0;
};

}  // namespace qm
