/*
 * Steps a sprite's alpha once per frame in the direction the flags choose and tells its listeners
 * when the end is reached. After that Update returns early until ismyFadeEnd is cleared. InitFade
 * clears it but also both direction flags, so a direction is set after that call, not before.
 */
#include "fades/my_fade.h"

#include <fmt/format.h>

#include "engine/debug.h"
#include "engine/engine.h"
#include "loader/binder.h"

namespace qm {

void PictureFade::BindFields(PictureFade& self, Binder& b) {
  b.Field("isFadeOut", self.isFadeOut);
  b.Field("isFadeIn", self.isFadeIn);
  b.Field("isFinishDestroy", self.isFinishDestroy);
  b.Field("timeout", self.timeout);
  b.Field("fadechain", self.fadechain);
  b.Field("speed", self.speed);
  b.Events("onCompleteFadeIn", self.onCompleteFadeInEvents);
  b.Events("onCompleteFadeOut", self.onCompleteFadeOutEvents);
}

std::string PictureFade::Describe() const {
  return fmt::format("alfa={:.2f} speed={:.3f}{}{}{}", alfa, speed, isFadeOut ? " out" : "",
                     isFadeIn ? " in" : "", ismyFadeEnd ? " ended" : "");
}

void PictureFade::InitFade() {
  if (Sprite* p = picture()) p->color.a = 0;
  alfa = 0;
  isFadeOut = isFadeIn = ismyFadeEnd = fadechain = false;
}

void PictureFade::Update() {
  Sprite* p = picture();
  if (!started_) {
    started_ = true;
    if (p) {
      red = p->color.r;
      green = p->color.g;
      blue = p->color.b;
      alfa = p->color.a;
    }
  }
  if (ismyFadeEnd) return;
  if (p) p->color = Color{red, green, blue, alfa};
  if (isFadeOut) {
    // At a speed of 0.01 a full fade takes about 100 frames, so its length in seconds follows the
    // frame rate.
    alfa -= speed;
    if (alfa <= 0) {
      // The picture ends clear, whatever `alfa` keeps for the next fade.
      if (p) p->color.a = 0;
      if (!fadechain) alfa = 1;
      // Set before the handlers run, so a handler can clear it to start another fade.
      ismyFadeEnd = true;
      if (onCompleteFadeOut) onCompleteFadeOut();
      onCompleteFadeOutEvents.Invoke();
      if (isFinishDestroy) owner().Destroy();
    }
  }
  if (isFadeIn) {
    alfa += speed;
    if (alfa >= 1) {
      if (p) p->color.a = 1;
      if (!fadechain) alfa = 0;
      ismyFadeEnd = true;
      if (onCompleteFadeIn) onCompleteFadeIn();
      onCompleteFadeInEvents.Invoke();
    }
  }
  addTime += static_cast<float>(engine().delta_time());
  // The time-out only logs and sets its flag; the fade goes on and the count starts over.
  if (addTime >= timeout) {
    Debug::Log("タイムアウト");
    istimeoutFlg = true;
    addTime = 0;
  }
}

}  // namespace qm
