// The app-wide fader drawn in the immediate-mode pass: a full-screen colour for scene changes
// (an interstitial between the halves where the change allows one), a white bonus-scene fade, an
// image fade-out with a completion event and a debug panel of load buttons. Owns no scene objects.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/event_list.h"
#include "engine/graphics.h"
#include "engine/immediate_gui.h"
#include "engine/scene_load.h"
#include "engine/sequence.h"
#include "engine/singleton.h"

namespace qm {

class Binder;
class Scene;

// An event without arguments that handlers subscribe to and unsubscribe from by the id they got.
class FadeEvent {
 public:
  int Subscribe(std::function<void()> handler);
  void Unsubscribe(int id);
  bool empty() const { return handlers_.empty(); }
  void Raise();

 private:
  std::vector<std::pair<int, std::function<void()>>> handlers_;
  int next_ = 1;
};

class FadeManagerEx : public Singleton<FadeManagerEx> {
 public:
  static constexpr std::string_view kTypeName = "FadeManagerEx";

  std::string NowScene, OldScene;
  // Scenes that are left without an interstitial: the game's title, ending and stage select.
  std::vector<std::string> NoInterstitialSceneNames{"Title", "Ending", "Select"};
  bool isInterstitial = false;
  bool DebugMode = false;
  float fadeAlpha = 0;
  bool isFading = false;
  Color fadeColor = Color::Black();
  FadeEvent CompleteFadeOutHandler;
  // Scene files subscribe here: raised with CompleteFadeOutHandler.
  EventList on_complete_fade_out;
  // The scenes the debug panel offers.
  std::vector<std::string> debug_scenes{"Title",   "Select",  "Opening", "Stage00", "Stage01",
                                        "Stage02", "Stage03", "Stage04", "Stage05", "Stage06",
                                        "Stage07", "Stage08", "Result",  "Ending",  "Mini"};

  static void Bind(FadeManagerEx& self, Binder& b);
  std::string Describe() const override;
  // Becomes the instance (or destroys this object), keeps the object across scene changes and
  // joins the immediate-mode pass.
  void Awake() override;
  ~FadeManagerEx() override;
  void DrawImmediate(ImmediateGui& gui) override;

  // Records the scene left, decides whether the change may show an interstitial, starts
  // TransScene and hides the banner.
  void LoadScene(const std::string& scene, float interval);
  // Starts TransSceneMini.
  void MiniLoadScene(const std::string& scene, float interval);
  // Starts TransFadeOut.
  void FadeOutImage(Sprite* image, float interval);

  // Cover up over `interval`, load the scene (replacing the current one), then the scene-loaded
  // handler: the interstitial step where the new scene's stage allows one, and the reveal.
  Seq TransScene(std::string scene, float interval);
  // White cover up over `interval`, load the scene, cover down over `interval`; the loaded
  // scene's "UI/Screen" slides in from below over 1 s.
  Seq TransSceneMini(std::string scene, float interval);
  // The image's alpha from 1 to 0 over `interval` (its colour kept), with the cover drawn at
  // fadeAlpha meanwhile; then CompleteFadeOutHandler.
  Seq TransFadeOut(Sprite* image, float interval);

  // The stage number of a loaded scene: its controller's, else its stage registry's (a
  // StageManager of that scene); -1 when it has neither.
  static int StageNumberOf(Scene& scene);

 private:
  // The scene-loaded handler: armed by TransScene, it notes the first scene loaded after (its
  // name and stage, read as the scene wakes, before its objects start) and disarms itself.
  void NoteLoaded(Scene& scene);
  Seq OnSceneLoaded(SceneLoad load);
  Seq InterstitialStep();
  Seq FadeIn();
  Seq MiniLoaded(SceneLoad load);
  // Runs on the image's object until cancelled; `alive` turns false when it ends either way.
  static Seq WatchImage(std::shared_ptr<bool> alive);
  void DrawDebug(ImmediateGui& gui);

  bool armed_ = false;
  int loaded_stage_ = -1;
  // Cleared when the fader goes, so the engine's scene-loaded list never calls a dead fader.
  std::shared_ptr<FadeManagerEx*> self_ = std::make_shared<FadeManagerEx*>(this);
};

}  // namespace qm
