// Property tweens: alpha, colour, position, rotation and scale of the object that carries them.
// A tween has a factor 0..1 that moves forward or backward over `duration` seconds of game time
// and is applied to the object each frame while it plays; at the end it lands exactly on the
// endpoint. Values are kept in four floats so that one class serves every property.
#pragma once

#include <array>

#include "engine/event_list.h"
#include "engine/object.h"

namespace qm {

enum class TweenKind : uint8_t { Alpha, Color, Position, Rotation, Scale };

class Tween : public Component {
 public:
  static constexpr std::string_view kTypeName = "Tween";
  using Value = std::array<float, 4>;

  explicit Tween(TweenKind kind = TweenKind::Alpha) : kind_(kind) {}
  ~Tween() override;

  TweenKind kind() const { return kind_; }
  Value from{}, to{};
  float duration = 1;
  EventList on_finished;

  void SetFrom(float a) { from = {a, 0, 0, 0}; }
  void SetTo(float a) { to = {a, 0, 0, 0}; }
  void SetFrom(const Vec3& v) { from = {v.x, v.y, v.z, 0}; }
  void SetTo(const Vec3& v) { to = {v.x, v.y, v.z, 0}; }
  void SetFrom(const Color& c) { from = {c.r, c.g, c.b, c.a}; }
  void SetTo(const Color& c) { to = {c.r, c.g, c.b, c.a}; }

  // Plays toward `to` (factor rising) from wherever the factor is now.
  void PlayForward() { Play(true); }
  // Plays toward `from` (factor falling) from wherever the factor is now.
  void PlayReverse() { Play(false); }
  void Play(bool forward);
  // Puts the factor at the start of the current direction (0 going forward, 1 going back) and
  // applies that value at once.
  void ResetToBeginning();
  // Both in one: the usual "play from the start".
  void PlayFromStart(bool forward = true) {
    direction_ = forward ? 1 : -1;
    ResetToBeginning();
    Play(forward);
  }
  void Stop();
  bool playing() const { return playing_; }
  float factor() const { return factor_; }
  int direction() const { return direction_; }

  // Sets the factor and applies the value to the object.
  void Sample(float factor);
  // Advances by dt seconds; called by the engine for playing tweens. Returns false when done.
  bool Advance(float dt);

  std::string_view TypeName() const override { return "Tween"; }
  std::string Describe() const override;

 private:
  void Apply() const;
  TweenKind kind_;
  float factor_ = 0;
  int direction_ = 1;
  bool playing_ = false;
  bool registered_ = false;
};

}  // namespace qm
