// The app-wide camera fade: a cover image closes over the screen through a round cut-out, holds
// (a scene load, an action or a sequence under it, a typed loading text) and opens again. Its
// body, label and image come from the scene, under its own object; it creates none of them.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>

#include "engine/graphics.h"
#include "engine/sequence.h"
#include "engine/singleton.h"

namespace qm {

class Binder;

namespace MyFader {

enum class LoadingTextShow { OFF = 0, ON = 1 };

class CameraFade : public Singleton<CameraFade> {
 public:
  static constexpr std::string_view kTypeName = "MyFader::CameraFade";
  using Action = std::function<void()>;

  float trans_interval = 1.0f;  // seconds a transition stays closed; scales the text's pauses
  LoadingTextShow isloadtext_show = LoadingTextShow::ON;
  std::string loading_text = "Now Loading";
  Object* body = nullptr;          // the cover's root, shown while a fade runs
  Label* loading_label = nullptr;  // where the loading text is typed
  Sprite* fadeimage = nullptr;     // the cover; the first sprite under body when unset
  float sprite_alpha = 0;          // cover amount: 0 open, 1 closed
  bool ismaskupdate = false;       // the hold sequence keeps the cut-out closed while set

  // A fade is running.
  static inline bool IsActive = false;
  // Callers set it to hold a transition closed or an opening one-way fade back; the full
  // transition clears it once it has waited on it.
  static inline bool IsFadeLock = false;
  // Show the loading text in the next transition; back to true at the end of every transition.
  static inline bool IsLoadingTextShow = true;

  static void Bind(CameraFade& self, Binder& b);
  std::string Describe() const override;
  // Becomes the instance (or destroys this object), takes the name "CameraFade", keeps its object
  // across scene changes, closes an active body, finds the image and reads isloadtext_show.
  void Awake() override;

  // The cover amount; setting it writes 1 - a to the image's "_Range".
  float Alpha() const { return sprite_alpha; }
  void SetAlpha(float a) { UpdateMaskCutout(a); }
  // Records `range` as the cover amount and writes 1 - range to "_Range" (where the image has a
  // material).
  void UpdateMaskCutout(float range);
  bool IsBodyActive() const;
  bool IsLoadingTextActive() const;

  // One-way fade: mode 0 closes, 1 opens (after the lock is free), eased from each frame's
  // value; then `action`, then the scene load, then the body hides.
  SequenceHandle Fade(int mode, float interval, const std::string& scenename = {},
                      Action action = nullptr);
  static SequenceHandle Start(Engine& e, int mode, float interval) {
    return Instance(e).Fade(mode, interval);
  }
  static SequenceHandle Start(Engine& e, int mode, float interval, const std::string& scenename) {
    return Instance(e).Fade(mode, interval, scenename);
  }
  static SequenceHandle Start(Engine& e, int mode, float interval, const std::string& scenename,
                              Action action) {
    return Instance(e).Fade(mode, interval, scenename, std::move(action));
  }

  // Full transition: close over `interval`, hold (lock, then `wait` seconds; -1: trans_interval),
  // open over `interval`.
  SequenceHandle Trans(float interval) { return Run(interval, {}, -1, nullptr); }
  SequenceHandle Trans(float interval, const std::string& scenename) {
    return Run(interval, scenename, -1, nullptr);
  }
  SequenceHandle Trans(float interval, float wait) { return Run(interval, {}, wait, nullptr); }
  SequenceHandle Trans(float interval, Action action) {
    return Run(interval, {}, -1, std::move(action));
  }
  SequenceHandle Trans(float interval, Action action, float wait) {
    return Run(interval, {}, wait, std::move(action));
  }
  SequenceHandle Trans(float interval, float wait, Action action) {
    return Run(interval, {}, wait, std::move(action));
  }
  SequenceHandle Trans(float interval, const std::string& scenename, float wait) {
    return Run(interval, scenename, wait, nullptr);
  }
  SequenceHandle Trans(float interval, const std::string& scenename, float wait, Action action) {
    return Run(interval, scenename, wait, std::move(action));
  }
  // Full transition held closed while `hold` runs (no lock, no wait; an empty sequence holds
  // nothing).
  SequenceHandle Trans(float interval, const std::string& scenename, Seq hold);
  SequenceHandle Trans(float interval, Seq hold) { return Trans(interval, {}, std::move(hold)); }

  // Sets IsActive and the body to `isactive`, empties the label, cover amount 1 (active) or 0.
  void SetCameraActive(bool isactive);
  static void SetCameraActive(Engine& e, bool isactive) { Instance(e).SetCameraActive(isactive); }

  // The pauses between loading-text runs are random; tests fix them.
  void SeedRandom(uint32_t seed) { random_.seed(seed); }

 private:
  SequenceHandle Run(float interval, std::string scenename, float wait, Action action);
  Seq OneWay(int mode, float interval, std::string scenename, Action action);
  // Steps 1-3 of the full transition (close, text, action, hold, load) and 6-8 (open).
  Seq Close(float interval, const std::string& scenename, const Action& action);
  Seq Open(float interval);
  Seq Transition(float interval, std::string scenename, float wait, Action action);
  Seq TransitionHolding(float interval, std::string scenename, Seq hold);
  Seq Hold(float range);
  Seq LoadingText();
  void ShowBody(bool shown);
  double Now() const;

  SequenceHandle typing_;
  std::mt19937 random_{20240601u};
};

}  // namespace MyFader
}  // namespace qm
