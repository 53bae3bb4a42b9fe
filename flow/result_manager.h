// The result scene's controller: records that the game is finished, shows the thank-you panel and
// then the review, sharing and home buttons. Every hook is replaced: taps, the tap and back
// buttons and location changes do nothing here. The panels' artwork and bindings are Result.yaml.
#pragma once

#include "core/game_manager.h"
#include "flow/closing_panels.h"

namespace qm {

class ComponentRegistry;

class ResultManager : public GameManager {
 public:
  static constexpr std::string_view kTypeName = "ResultManager";
  // From the start of the start sequence to the buttons: 1 s, 1 s, the 2 s fade, 2 s.
  static constexpr double kButtonsAfter = 6.0;

  UI_Fade* top_fade = nullptr;     // fade of the toolbar's top bar
  UI_Fade* bottom_fade = nullptr;  // fade of the toolbar's bottom bar
  ClosingPanels panels;

  static void Bind(ResultManager& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }

  // The base creation, then both bar fades taken and set transparent at once.
  void Awake() override;
  // "ending_flg" and "CheckEnding" written, inventory and close-ups initialised, the bars out;
  // after a second the music "bgs" and ResultShow.
  Seq Start() override;
  void Gimmic(Object*, Object*) override {}
  void LocationEvent(int) override {}
  void TapBtnAction() override {}
  void BackBtnAction() override {}

  // The panel, the top cover out over 2 s, the thanks, then the buttons.
  Seq ResultShow();
  void ResultClose() { panels.ResultClose(); }
  void ReviewClose() { panels.ReviewClose(); }
};

void RegisterResult(ComponentRegistry& r);

}  // namespace qm
