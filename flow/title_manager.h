// The title scene's controller: the crossing view (blinking lamps, or the after-story view once
// the game is finished), the title and button frames faded in one after the other, the buttons
// made tappable after them, the device check, and the promotion panel's events. It does not run
// the stages' start sequence; the buttons themselves are bound in the scene to BtnManager.
#pragma once

#include <string>
#include <vector>

#include "core/game_manager.h"

namespace qm {

class Tween;
class ServerCheckView;
class ComponentRegistry;

// The marker on the promotion panel's object.
class VornPackageView : public Component {
 public:
  static constexpr std::string_view kTypeName = "VornPackageView";
  static void Bind(VornPackageView&, Binder&) {}
  std::string_view TypeName() const override { return kTypeName; }
};

class TitleManager : public GameManager {
 public:
  static constexpr std::string_view kTypeName = "TitleManager";
  static constexpr double kBlinkPeriod = 0.49;  // seconds each lamp stays lit

  // --- scene data ---
  Object* vornpackage = nullptr;  // the promotion panel (none until the ads work adds it)
  Object* btn_report = nullptr;
  Object* btn_policy = nullptr;
  Object* btn_start = nullptr;
  Object* btn_select = nullptr;
  Object* btn_omake = nullptr;  // the bonus button, shown once the game is finished
  Tween* title_frame = nullptr;
  Tween* btn_frame_a = nullptr;
  Tween* btn_frame_b = nullptr;
  std::vector<Object*> gate_01, gate_02;  // 0: raised (after the story), 1: lowered
  Object* boy_01 = nullptr;
  Object* girl_01 = nullptr;
  Object* logo_02 = nullptr;
  std::vector<Tween*> lamp_01;  // the crossing's two lamps (alpha tweens, forward = lit)

  // --- configuration and state ---
  std::string policy_url;  // from content/config/links.yaml unless already set
  ServerCheckView* server_check = nullptr;
  bool loop_flg = true;

  static void Bind(TitleManager& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }

  // Creation: the base, the device check, the after-story view or the blinking, frames reset.
  void Awake() override;
  // The server check looked up, BootEvent, the top cover out over 0.01 s.
  Seq Start() override;

  // The title's reveal; may run more than once (each run replays the frames).
  Seq ShowTitle();
  // The lamps' blinking while loop_flg holds.
  Seq LampBlink();

  // --- the promotion panel's events ---
  void VornPackageClose();
  void OnVornPackageLoad(bool issucces, const std::string& message);
  void VornAdsEvent();
  void BootEvent();
  // Opens policy_url in the browser (an https address only).
  void BtnPolicy();

 private:
  void SetTapArea(Object* o, bool enabled);
};

void RegisterTitle(ComponentRegistry& r);

}  // namespace qm
