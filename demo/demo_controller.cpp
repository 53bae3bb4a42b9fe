/*
 * Turns a new tap into a lamp toggle or a bell ring and runs the bell's sequence. Update routes
 * the tap, a UI hit taking it away from the scene; RingBell starts BellSequence on the owner,
 * which keeps the blocker up while it waits and picks its text through TextOfEvent. The handle
 * bell_seq_ keeps two rings from overlapping.
 */
#include "demo/demo_controller.h"

#include <fmt/format.h>

#include "engine/debug.h"
#include "engine/engine.h"

namespace qm {

void DemoController::Bind(DemoController& self, Binder& b) {
  b.Ref("lamp", self.lamp);
  b.Ref("lamp_tween", self.lamp_tween);
  b.Ref("bell", self.bell);
  b.Ref("blocker", self.blocker);
  b.Ref("message_label", self.message_label);
  b.Field("bell_text", self.bell_text);
  b.Field("bell_wait", self.bell_wait);
}

void DemoController::Awake() {
  if (blocker) blocker->SetActive(false);
  if (message_label) message_label->text.clear();
}

void DemoController::Update() {
  const Pointer& p = engine().pointer();
  if (!p.down_this_frame) return;
  if (Object* ui = engine().HitTest2D(p.position)) {
    // Buttons answer their own clicks; the blocker swallows the tap.
    if (ui == blocker) ++blocked_taps;
    return;
  }
  Object* hit = engine().Raycast3D(p.position);
  if (!hit) return;
  if (hit->name() == "Lamp")
    ToggleLamp();
  else if (hit->name() == "Bell")
    RingBell();
}

void DemoController::ToggleLamp() {
  lamp_on = !lamp_on;
  if (lamp_tween) lamp_tween->Play(lamp_on);
}

void DemoController::RingBell() {
  if (ringing()) return;
  // The count before the increment is this ring's 0-based number, so the first ring shows text 0.
  const int n = bell_rings++;
  bell_seq_ = owner().StartSequence(BellSequence(n), "demo bell");
}

Seq DemoController::BellSequence(int ring) {
  // 1. Cover the screen so no tap reaches the scene.
  if (blocker) blocker->SetActive(true);
  // 2. Let the bell ring for a while.
  co_await Wait{bell_wait};
  // 3. Show the ring's text (the event's texts in turn).
  int texts = 0;
  for (const auto& e : bell_text.parameters)
    if (e.character == SelectCharacter::End) ++texts;
  // With 3 texts, rings 0, 1, 2, 3 show texts 0, 1, 2, 0. Testing texts first also keeps the
  // modulo from dividing by zero.
  if (message_label && texts > 0) message_label->text = TextOfEvent(bell_text, ring % texts);
  // 4. Give the scene back.
  if (blocker) blocker->SetActive(false);
}

std::string DemoController::Describe() const {
  return fmt::format("lamp {} rings {} blocked {}{}", lamp_on ? "on" : "off", bell_rings,
                     blocked_taps, ringing() ? " ringing" : "");
}

std::string TextOfEvent(const TextEvent& ev, int n) {
  std::string out;
  int at = 0;
  for (const auto& e : ev.parameters) {
    if (e.character == SelectCharacter::End) {
      // For entries A, B, End, C, End and n = 1, the first End moves `at` to 1, C is collected and
      // the second End returns "C". Trailing entries without an End give an empty result.
      if (at++ == n) return out;
      continue;
    }
    if (at == n) out += (out.empty() ? "" : "\n") + e.text;
  }
  return {};
}

}  // namespace qm
