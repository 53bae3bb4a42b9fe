// The two per-frame picture faders: `myFade` (UI image) and `myFadeSprite` (scene sprite) step
// the alpha of their own object's sprite each frame, with completion actions, an optional
// self-destruction after a fade-out and a time-out log. Who attaches them decides when.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/event_list.h"
#include "engine/graphics.h"
#include "engine/object.h"

namespace qm {

class Binder;

// What both faders share; they differ only in the kind of picture they are put on.
class PictureFade : public Component {
 public:
  bool isFadeOut = false;
  bool isFadeIn = false;
  bool isFinishDestroy = false;                  // destroy the object at the end of a fade-out
  float red = 1, green = 1, blue = 1, alfa = 1;  // taken from the picture at its first frame
  bool ismyFadeEnd = false;
  float addTime = 0;
  float timeout = 3;
  bool istimeoutFlg = false;  // a time-out has been logged
  std::function<void()> onCompleteFadeIn, onCompleteFadeOut;
  // The same, as scene files bind them.
  EventList onCompleteFadeInEvents, onCompleteFadeOutEvents;
  bool fadechain = false;  // keep the final alpha for the next fade
  float speed = 0.01f;     // alpha step per frame

  static void BindFields(PictureFade& self, Binder& b);
  std::string Describe() const override;
  bool WantsUpdate() const override { return true; }
  // The first frame reads the picture's colour; every frame until the fade ends applies it, steps
  // the alpha and watches the time-out.
  void Update() override;
  // Alpha 0 on the picture and in `alfa`; no direction, not ended, no chain.
  void InitFade();

  // The picture: the Sprite of this object (null if it has none).
  Sprite* picture() const { return owner().Get<Sprite>(); }

 private:
  bool started_ = false;
};

class myFade : public PictureFade {
 public:
  static constexpr std::string_view kTypeName = "myFade";
  static void Bind(myFade& self, Binder& b) { BindFields(self, b); }
  std::string_view TypeName() const override { return kTypeName; }
};

class myFadeSprite : public PictureFade {
 public:
  static constexpr std::string_view kTypeName = "myFadeSprite";
  static void Bind(myFadeSprite& self, Binder& b) { BindFields(self, b); }
  std::string_view TypeName() const override { return kTypeName; }
};

}  // namespace qm
