// The app-wide scene transition fader: a cover sprite fades in, the next scene loads under it and
// the cover fades out, with an optional loading picture, text and dots. The cover and indicator
// come from the scene, under the fader's own object; it creates none of them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/graphics.h"
#include "engine/sequence.h"
#include "engine/singleton.h"

namespace qm {

class Binder;

class FadeManager : public Singleton<FadeManager> {
 public:
  static constexpr std::string_view kTypeName = "FadeManager";
  static constexpr int kPanelDepth = 50;

  Sprite* cover = nullptr;            // the fading cover: alpha 0 clear, 1 opaque
  Sprite* nowloading = nullptr;       // NowLoading: picture shown while loading (optional)
  Label* nowloading_label = nullptr;  // NowLoadingLabel: text shown while loading (optional)
  Label* nowloading_dot = nullptr;    // NowLoadingDot: the animated dots (optional)

  static void Bind(FadeManager& self, Binder& b);
  std::string Describe() const override;
  // Becomes the instance (or destroys this object), keeps the object across scene changes and
  // gives it a UI panel of depth 50 when it has none.
  void Awake() override;

  // Starts TransScene and returns at once.
  SequenceHandle LoadLevel(const std::string& scene, float intime, float outtime);
  // Darkly(scene, intime) to its end (the scene loads), then Brightly(outtime) to its end.
  Seq TransScene(std::string scene, float intime, float outtime);
  // Fades the cover in over `interval`, releases unused assets, calls `action` and loads
  // `scene` (an empty name loads nothing).
  Seq Darkly(std::string scene, float interval, std::function<void()> action);
  // Stops the loading indicator and fades the cover out over `interval`, then hides it.
  Seq Brightly(float interval);
  // The loading indicator: cover opaque, picture and label shown, a dot every 5 frames up to 4,
  // then none. Never ends by itself.
  Seq ILoading();

  // Starts ILoading (a running one is replaced).
  void LoadingStart();
  // Stops ILoading, hides the loading picture and label and empties the dots; the cover stays.
  void LoadingStop();
  // Shows the cover at `alpha`; `active` false hides it instead (alpha set all the same).
  void SetActive(bool active, float alpha);
  // The static forms act on the instance.
  static void LoadingStart(Engine& e) { Instance(e).LoadingStart(); }
  static void LoadingStop(Engine& e) { Instance(e).LoadingStop(); }
  static void SetActive(Engine& e, bool active, float alpha) {
    Instance(e).SetActive(active, alpha);
  }

  // The cover's alpha (0 without a cover).
  float alpha() const;
  bool loading() const { return loading_.Running(); }

 private:
  void ShowCover(float alpha);
  void SetAlpha(float alpha);
  SequenceHandle loading_;
};

}  // namespace qm
