/*
 * Covers the screen, can change the scene behind the cover, and uncovers it again, in sequences
 * that run over many frames. UpdateMaskCutout sets how much is covered, from 0 (open) to 1
 * (closed). Fade goes one way; the transitions run Close, a wait and Open, with Hold keeping the
 * cover full in between. IsFadeLock is shared: while it is set, a one-way fade of mode 1 and the
 * opening of a timed transition wait.
 */
#include "fades/camera_fade.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/engine.h"
#include "fades/fader_parts.h"
#include "loader/binder.h"

namespace qm::MyFader {

namespace {

float Clamp01(double v) {
  return static_cast<float>(std::clamp(v, 0.0, 1.0));
}

// e / interval clamped to 0..1; an interval of 0 is over at once.
float Progress(double e, double interval) {
  if (interval <= 0) return 1.f;
  return Clamp01(e / interval);
}

Sprite* FirstSprite(Object& o) {
  if (Sprite* s = o.Get<Sprite>()) return s;
  for (const auto& c : o.children())
    if (Sprite* s = FirstSprite(*c)) return s;
  return nullptr;
}

// The length in bytes of the UTF-8 character starting with `lead`.
size_t CharLength(unsigned char lead) {
  // For example, "€" starts with E2 and takes 3 bytes.
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

void CameraFade::Bind(CameraFade& self, Binder& b) {
  b.Field("trans_interval", self.trans_interval);
  b.Enum("isloadtext_show", self.isloadtext_show, {"OFF", "ON"});
  b.Field("loading_text", self.loading_text);
  b.Ref("body", self.body);
  b.Ref("loading_label", self.loading_label);
  b.Ref("fadeimage", self.fadeimage);
  RequireUnderFader(b, self, "body", [&self] { return self.body; });
  RequireUnderFader(b, self, "loading_label", [&self]() -> const Object* {
    return self.loading_label ? &self.loading_label->owner() : nullptr;
  });
  RequireUnderFader(b, self, "fadeimage", [&self]() -> const Object* {
    return self.fadeimage ? &self.fadeimage->owner() : nullptr;
  });
}

std::string CameraFade::Describe() const {
  return fmt::format("cover={:.2f}{}{}", sprite_alpha, IsActive ? " active" : "",
                     IsFadeLock ? " locked" : "");
}

void CameraFade::Awake() {
  if (!CheckInstance()) return;
  owner().set_name("CameraFade");
  owner().KeepAcrossScenes();
  // The image first, so that closing an active body also opens its cut-out.
  if (!fadeimage && body) fadeimage = FirstSprite(*body);
  if (body && body->active_self()) SetCameraActive(false);
  IsLoadingTextShow = isloadtext_show == LoadingTextShow::ON;
}

double CameraFade::Now() const {
  return engine().time();
}

void CameraFade::UpdateMaskCutout(float range) {
  sprite_alpha = range;
  // _Range runs against the cover: a cover of 0.25 sets 0.75. The cover is stored even without an
  // image, as OneWay reads it back.
  if (fadeimage && !fadeimage->material.name.empty()) fadeimage->SetFloat("_Range", 1 - range);
}

bool CameraFade::IsBodyActive() const {
  return body && body->active_self();
}

bool CameraFade::IsLoadingTextActive() const {
  return loading_label && loading_label->owner().active_self();
}

void CameraFade::ShowBody(bool shown) {
  if (body) body->SetActive(shown);
}

void CameraFade::SetCameraActive(bool isactive) {
  IsActive = isactive;
  ShowBody(isactive);
  if (loading_label) loading_label->text.clear();
  UpdateMaskCutout(isactive ? 1.f : 0.f);
}

// --- one-way fade ---

SequenceHandle CameraFade::Fade(int mode, float interval, const std::string& scenename,
                                Action action) {
  return owner().StartSequence(OneWay(mode, interval, scenename, std::move(action)),
                               "CameraFade.Fade");
}

Seq CameraFade::OneWay(int mode, float interval, std::string scenename, Action action) {
  const double start = Now();
  IsActive = true;
  ShowBody(true);
  // Mode 0 starts open and closes; other modes start closed and open, and of these mode 1 alone
  // waits for the lock.
  UpdateMaskCutout(mode == 0 ? 0.f : 1.f);
  if (mode == 1) co_await Until{[] { return !IsFadeLock; }};
  const float target = mode == 0 ? 1.f : 0.f;
  // The time spent on the lock counts: the fade catches up once it is free.
  for (double e = Now() - start; e <= interval; e = Now() - start) {
    // A step covers a share of the distance still left, so the fade runs ahead of a straight line:
    // with mode 0, an interval of 1 and steps of 0.25 s the cover is 0, 0.25, 0.63, 0.91 and 1.
    UpdateMaskCutout(sprite_alpha + (target - sprite_alpha) * Progress(e, interval));
    co_await NextFrame{};
  }
  if (action) action();
  if (!scenename.empty()) engine().LoadScene(scenename);
  IsActive = false;
  ShowBody(false);
}

// --- full transition ---

SequenceHandle CameraFade::Run(float interval, std::string scenename, float wait, Action action) {
  return owner().StartSequence(Transition(interval, std::move(scenename), wait, std::move(action)),
                               "CameraFade.Trans");
}

SequenceHandle CameraFade::Trans(float interval, const std::string& scenename, Seq hold) {
  return owner().StartSequence(TransitionHolding(interval, scenename, std::move(hold)),
                               "CameraFade.Trans");
}

// The references stay valid because the callers await this sequence and hold the objects until it
// ends; started on its own, it would need copies.
Seq CameraFade::Close(float interval, const std::string& scenename, const Action& action) {
  IsActive = true;
  ShowBody(true);
  UpdateMaskCutout(0);
  const double start = Now();
  for (double e = 0; e <= interval; e = Now() - start) {
    UpdateMaskCutout(Progress(e, interval));
    co_await NextFrame{};
  }
  if (IsLoadingTextShow) {
    if (loading_label) loading_label->owner().SetActive(true);
    // Ends typing left from an earlier transition, which would write to the same label. The label
    // is switched on first because LoadingText ends when it finds it off.
    typing_.Cancel();
    typing_ = owner().StartSequence(LoadingText(), "CameraFade.LoadingText");
  }
  if (action) action();
  // Runs beside this sequence and on after it, until Open clears ismaskupdate.
  owner().StartSequence(Hold(1), "CameraFade.Hold");
  if (!scenename.empty()) engine().LoadScene(scenename);
}

Seq CameraFade::Open(float interval) {
  if (IsLoadingTextShow && loading_label) loading_label->owner().SetActive(false);
  // Must come before the opening steps, or Hold would go on writing a full cover over them.
  ismaskupdate = false;
  const double start = Now();
  for (double e = 0; e <= interval; e = Now() - start) {
    UpdateMaskCutout(1 - Progress(e, interval));
    co_await NextFrame{};
  }
  // From here the text is on for the next transition, whatever isloadtext_show said at Awake; code
  // that wants none must clear the flag before Close reads it.
  IsLoadingTextShow = true;
  IsActive = false;
  ShowBody(false);
}

// A wait below 0 means trans_interval: with wait = -1 and trans_interval = 0.5 the cover holds for
// 0.5 s after the lock is free.
Seq CameraFade::Transition(float interval, std::string scenename, float wait, Action action) {
  co_await Close(interval, scenename, action);
  co_await Until{[] { return !IsFadeLock; }};
  IsFadeLock = false;
  // A hold of 0 opens in the frame the lock is free.
  if (const double hold = wait >= 0 ? wait : trans_interval; hold > 0) co_await Wait{hold};
  co_await Open(interval);
}

Seq CameraFade::TransitionHolding(float interval, std::string scenename, Seq hold) {
  co_await Close(interval, scenename, nullptr);
  if (hold.Valid()) co_await std::move(hold);
  co_await Open(interval);
}

Seq CameraFade::Hold(float range) {
  ismaskupdate = true;
  while (ismaskupdate) {
    UpdateMaskCutout(range);
    co_await NextFrame{};
  }
}

Seq CameraFade::LoadingText() {
  std::uniform_real_distribution<float> pause(0.1f, 0.5f);
  // The label is checked between passes, so after it is hidden the current pass and its pause
  // still run to their end.
  while (IsLoadingTextActive()) {
    loading_label->text.clear();
    for (size_t i = 0; i < loading_text.size();) {
      const size_t n = std::min(CharLength(static_cast<unsigned char>(loading_text[i])),
                                loading_text.size() - i);
      loading_label->text.append(loading_text, i, n);
      i += n;
      co_await Wait{0.01};
    }
    // Lasts a tenth to a half of trans_interval, 0.2 to 1 s for an interval of 2.
    co_await Wait{trans_interval * pause(random_)};
  }
}

}  // namespace qm::MyFader
