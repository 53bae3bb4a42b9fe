/*
 * Drives scene changes with sequences that write fadeAlpha and isFading, which DrawImmediate reads
 * to paint a full-screen rectangle. LoadScene starts TransScene, which closes the cover, requests
 * the load and hands over to OnSceneLoaded; that reveals the scene through FadeIn, with
 * InterstitialStep in between when the stage allows it. The stage number comes from the engine's
 * scene-loaded callback by way of armed_ and loaded_stage_. The white fade and the image fade are
 * separate sequences that share isFading.
 */
#include "fades/fade_manager_ex.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "ads/ad_banner.h"
#include "ads/video_ads.h"
#include "core/game_manager.h"
#include "core/scene_objects.h"
#include "engine/debug.h"
#include "engine/engine.h"
#include "engine/tween.h"
#include "loader/binder.h"

namespace qm {

namespace {

// t / interval clamped to 0..1 (an interval of 0 is over once any time has passed).
float Progress(double t, double interval) {
  if (interval <= 0) return t > 0 ? 1.f : 0.f;
  return static_cast<float>(std::clamp(t / interval, 0.0, 1.0));
}

template <class T>
T* FindInTree(Object& o) {
  // Searches depth first, an object before its children, and returns the first match. A destroyed
  // object is skipped with everything below it.
  if (o.destroyed()) return nullptr;
  if (T* t = o.Get<T>()) return t;
  for (const auto& c : o.children())
    if (T* t = FindInTree<T>(*c)) return t;
  return nullptr;
}

}  // namespace

// --- FadeEvent ---

int FadeEvent::Subscribe(std::function<void()> handler) {
  // Ids count up from 1 and are not reused after Unsubscribe, so an old id cannot remove a newer
  // handler.
  handlers_.emplace_back(next_, std::move(handler));
  return next_++;
}

void FadeEvent::Unsubscribe(int id) {
  std::erase_if(handlers_, [id](const auto& h) { return h.first == id; });
}

void FadeEvent::Raise() {
  // Because of the copy, a handler removed during the raise is still called this time, and one
  // added during it waits for the next raise.
  const auto handlers = handlers_;  // a handler may unsubscribe
  for (const auto& [id, fn] : handlers)
    if (fn) fn();
}

// --- FadeManagerEx ---

void FadeManagerEx::Bind(FadeManagerEx& self, Binder& b) {
  b.Field("DebugMode", self.DebugMode);
  b.Field("NoInterstitialSceneNames", self.NoInterstitialSceneNames);
  b.Field("debug_scenes", self.debug_scenes);
  b.Field("fadeColor", self.fadeColor);
  b.Events("on_complete_fade_out", self.on_complete_fade_out);
}

std::string FadeManagerEx::Describe() const {
  return fmt::format("fadeAlpha={:.2f}{}{} now={} old={}", fadeAlpha, isFading ? " fading" : "",
                     isInterstitial ? " interstitial" : "", NowScene, OldScene);
}

void FadeManagerEx::Awake() {
  if (!CheckInstance()) return;
  owner().KeepAcrossScenes();
  engine().RegisterGui(this);
  // The callback captures the shared cell instead of this; the destructor empties the cell, and
  // later loads then do nothing here.
  engine().on_scene_loaded.push_back([self = self_](Scene& s) {
    if (*self) (*self)->NoteLoaded(s);
  });
}

FadeManagerEx::~FadeManagerEx() {
  *self_ = nullptr;
  if (owner().scene()) engine().UnregisterGui(this);
}

void FadeManagerEx::NoteLoaded(Scene& scene) {
  // Only the first load after arming counts. Loads started by MiniLoadScene do not arm it, so they
  // leave the stage number alone.
  if (!armed_) return;
  armed_ = false;
  loaded_stage_ = StageNumberOf(scene);
}

void FadeManagerEx::DrawImmediate(ImmediateGui& gui) {
  // A running fade takes the place of the debug panel, so its load buttons cannot be pressed
  // during a change.
  if (isFading) {
    const Vec2 screen = engine().reference_screen;
    gui.DrawTexture({0, 0, screen.x, screen.y},
                    Color{fadeColor.r, fadeColor.g, fadeColor.b, fadeAlpha});
  } else if (DebugMode) {
    DrawDebug(gui);
  }
}

void FadeManagerEx::DrawDebug(ImmediateGui& gui) {
  // Each row takes 25 units: the 15 default scenes give a box 425 high, with the last row at y =
  // 405.
  const float n = static_cast<float>(debug_scenes.size());
  gui.Box({10, 10, 300, 25 * n + 50}, "Fade Manager(Debug Mode)");
  gui.Label({20, 30, 280, 20}, "Current Scene : " + engine().ActiveSceneName());
  float y = 55;
  for (const std::string& name : debug_scenes) {
    if (gui.Button({20, y, 100, 20}, "Load Level")) LoadScene(name, 1);
    gui.Label({125, y, 1000, 20}, name);
    y += 25;
  }
}

void FadeManagerEx::LoadScene(const std::string& scene, float interval) {
  // The name must be taken before the load replaces the active scene. Leaving "Title" finds it in
  // the list and rules the interstitial out; leaving "Stage05" does not.
  OldScene = engine().ActiveSceneName();
  isInterstitial = std::find(NoInterstitialSceneNames.begin(), NoInterstitialSceneNames.end(),
                             OldScene) == NoInterstitialSceneNames.end();
  owner().StartSequence(TransScene(scene, interval), "FadeManagerEx.TransScene");
  AdBanner::Hide(engine());
}

void FadeManagerEx::MiniLoadScene(const std::string& scene, float interval) {
  owner().StartSequence(TransSceneMini(scene, interval), "FadeManagerEx.TransSceneMini");
}

void FadeManagerEx::FadeOutImage(Sprite* image, float interval) {
  owner().StartSequence(TransFadeOut(image, interval), "FadeManagerEx.TransFadeOut");
}

int FadeManagerEx::StageNumberOf(Scene& scene) {
  if (GameManager* controller = FindInTree<GameManager>(scene.root())) return controller->stage_num;
  if (StageManager* registry = FindInTree<StageManager>(scene.root())) return registry->stageno;
  return -1;
}

Seq FadeManagerEx::TransScene(std::string scene, float interval) {
  isFading = true;
  // The first pass runs at t = 0, so the cover starts clear whatever alpha the last fade left
  // behind.
  for (double t = 0; t <= interval; t += engine().delta_time()) {
    fadeAlpha = Progress(t, interval);
    co_await NextFrame{};
  }
  // Arming comes before the load request so that the callback cannot come too early to be noted.
  // The reset to -1 keeps the previous scene's stage from deciding this change.
  armed_ = true;
  loaded_stage_ = -1;
  co_await OnSceneLoaded(engine().LoadScene(scene));
}

Seq FadeManagerEx::OnSceneLoaded(SceneLoad load) {
  co_await Until{[&load] { return !load.pending(); }};
  // A failed load may never have reached NoteLoaded; disarming here keeps a later, unrelated load
  // from being noted.
  armed_ = false;
  if (load.failed()) {
    // Nothing was loaded: the player stays where they were, and sees it again.
    Debug::LogWarning(
        fmt::format("FadeManagerEx: cannot load \"{}\": {}", load.scene(), load.error()));
    co_await FadeIn();
    co_return;
  }
  NowScene = engine().ActiveSceneName();
  const int stageno = loaded_stage_;
  // Stages 5 to 8 and from 10 up qualify; stage 9, stages up to 4 and scenes without a stage (-1)
  // go straight to the reveal.
  if (stageno > 4 && stageno != 9 && isInterstitial) {
    co_await InterstitialStep();
  } else {
    Debug::Log("インステ動画再生しません。");
    co_await FadeIn();
  }
}

Seq FadeManagerEx::InterstitialStep() {
  // VideoAds is not asked for its instance on platforms without ad mediation; they take the same
  // path as an empty stock.
  VideoAds* videos = engine().platform().ad_mediation ? &VideoAds::Instance(engine()) : nullptr;
  if (!videos || !videos->isAvailable_Interstitial()) {
    Debug::Log("インタースティシャル動画在庫なし");
    co_await FadeIn();
    co_return;
  }
  videos->InterstitialShow();
  // The handler takes itself off and leaves the result for this sequence, which may have ended
  // with its object by then.
  using Result = std::optional<VideoAds::INTERSTITIAL_RESULT>;
  // The handler needs its own token, which is known only once Subscribe returns, so both share a
  // cell that is filled in afterwards.
  auto token = std::make_shared<VideoAds::InterstitialEvent::Token>(0);
  auto heard = std::make_shared<Result>();
  std::weak_ptr<Result> weak = heard;
  *token = videos->onInterstitialHandler.Subscribe(
      [token, weak](VideoAds& sender, VideoAds::INTERSTITIAL_RESULT r) {
        sender.onInterstitialHandler.Unsubscribe(*token);
        if (const auto h = weak.lock()) *h = r;
      });
  // isFading is still set, so the cover stays drawn during the wait. A failed showing counts as a
  // result too and leads to the reveal.
  co_await Until{[&heard] { return heard->has_value(); }};
  Debug::Log(**heard == VideoAds::INTERSTITIAL_RESULT::FAILED ? "Interstitial動画再生できません。"
                                                              : "Interstitial動画再生 Close。");
  isInterstitial = false;
  co_await FadeIn();
}

Seq FadeManagerEx::FadeIn() {
  // Always one second, whatever the change was started with.
  for (double t = 0; t <= 1.0; t += engine().delta_time()) {
    fadeAlpha = 1 - Progress(t, 1.0);
    co_await NextFrame{};
  }
  // Clearing the flag is what removes the cover: with 0.4 s frames the last alpha is 0.2, and
  // after that nothing is drawn.
  isFading = false;
}

Seq FadeManagerEx::TransSceneMini(std::string scene, float interval) {
  fadeColor = Color::White();
  isFading = true;
  for (double t = 0; t <= interval; t += engine().delta_time()) {
    fadeAlpha = Progress(t, interval);
    co_await NextFrame{};
  }
  // Started as its own sequence, so the cover opens on its own clock and does not wait for the
  // load to finish.
  owner().StartSequence(MiniLoaded(engine().LoadScene(scene)), "FadeManagerEx.MiniLoaded");
  for (double t = 0; t <= interval; t += engine().delta_time()) {
    fadeAlpha = 1 - Progress(t, interval);
    co_await NextFrame{};
  }
  isFading = false;
  fadeColor = Color::Black();
}

Seq FadeManagerEx::MiniLoaded(SceneLoad load) {
  co_await Until{[&load] { return !load.pending(); }};
  if (load.failed()) co_return;
  Scene* loaded = engine().active_scene();
  Object* ui = loaded ? loaded->Find("UI") : nullptr;
  Object* screen = ui ? ui->ChildNamed("Screen") : nullptr;
  if (!screen) {
    Debug::LogWarning(
        fmt::format("FadeManagerEx: scene \"{}\" has no \"UI/Screen\" to slide in", load.scene()));
    co_return;
  }
  const Vec3 from{0, -1000, 0}, to{0, 0, 10};
  // Placed at the start position at once, so the screen does not show at its resting place before
  // the slide begins.
  screen->local_position = from;
  Tween& slide = screen->Add<Tween>(TweenKind::Position);
  slide.SetFrom(from);
  slide.SetTo(to);
  slide.duration = 1;
  slide.PlayFromStart();
}

Seq FadeManagerEx::TransFadeOut(Sprite* image, float interval) {
  isFading = true;
  // The image belongs to its own object: a watch owned by that object says when it goes.
  auto alive = std::make_shared<bool>(image != nullptr);
  SequenceHandle watch;
  if (image) watch = image->owner().StartSequence(WatchImage(alive), "FadeManagerEx.WatchImage");
  for (double t = 0; t <= interval; t += engine().delta_time()) {
    if (*alive) image->color.a = 1 - Progress(t, interval);
    co_await NextFrame{};
  }
  watch.Cancel();
  // Cleared before the events, so a handler that starts another fade does not have its flag wiped
  // afterwards.
  isFading = false;
  CompleteFadeOutHandler.Raise();
  on_complete_fade_out.Invoke();
}

Seq FadeManagerEx::WatchImage(std::shared_ptr<bool> alive) {
  // The wait below never finishes, so this destructor runs when the sequence is torn down, by
  // Cancel or with the image's object; it then tells TransFadeOut to stop touching the image.
  struct Gone {
    std::shared_ptr<bool> alive;
    ~Gone() { *alive = false; }
  } gone{std::move(alive)};
  co_await Until{[] { return false; }};
}

}  // namespace qm
