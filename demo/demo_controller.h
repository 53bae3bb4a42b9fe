// The demo scene's controller: routes each new tap (2D tap areas first, then the ray into the
// town) to the lamp and the bell, runs the bell's timed sequence behind a full-screen blocker and
// answers the UI light button. Owns no objects: the scene file hands it its references.
#pragma once

#include <string>

#include "engine/graphics.h"
#include "engine/object.h"
#include "engine/tween.h"
#include "loader/binder.h"
#include "loader/text_events.h"

namespace qm {

class DemoController : public Component {
 public:
  static constexpr std::string_view kTypeName = "DemoController";

  // Scene data.
  Object* lamp = nullptr;
  Tween* lamp_tween = nullptr;  // a colour or alpha tween: forward lights the lamp
  Object* bell = nullptr;
  Object* blocker = nullptr;  // hidden except while the bell rings
  Label* message_label = nullptr;
  TextEvent bell_text;  // one text per ring, in turn
  float bell_wait = 1.0f;

  // State.
  bool lamp_on = false;
  int bell_rings = 0;    // rings started
  int blocked_taps = 0;  // taps that landed on the blocker

  static void Bind(DemoController& self, Binder& b);

  void Awake() override;
  void Update() override;
  bool WantsUpdate() const override { return true; }

  // UI button handler: switches the lamp like a tap on it.
  void BtnLight() { ToggleLamp(); }
  void ToggleLamp();
  // Starts the bell's sequence; ignored while one is running.
  void RingBell();
  bool ringing() const { return bell_seq_.Running(); }

  std::string_view TypeName() const override { return kTypeName; }
  std::string Describe() const override;

 private:
  Seq BellSequence(int text_number);
  SequenceHandle bell_seq_;
};

// The text number `n` (0-based) of an event: its entries up to the next End, one line each.
// Empty when the event has fewer texts.
std::string TextOfEvent(const TextEvent& ev, int n);

}  // namespace qm
