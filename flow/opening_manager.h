// The opening scene's controller: the opening text, then, on the back button at its end, the
// opening video with the warp sound and the move to stage 1. Scene taps, the tap button's hook and
// location changes do nothing here; it owns no video (the scene's VideoPlayer plays it).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/game_manager.h"

namespace qm {

class VideoPlayer;

class OpeningManager : public GameManager {
 public:
  static constexpr std::string_view kTypeName = "OpeningManager";

  // --- scene data ---
  VideoPlayer* opening_movie = nullptr;
  // Parts of the shared user interface this scene leaves out (the item row, the move buttons),
  // hidden at creation.
  std::vector<Object*> unused;

  // --- taken at creation ---
  UI_Fade* top_fade = nullptr;     // fade of the toolbar's top bar
  UI_Fade* bottom_fade = nullptr;  // fade of the toolbar's bottom bar

  static void Bind(OpeningManager& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }

  // The base creation; both bar fades taken from the toolbar and set to alpha 0 at once.
  void Awake() override;
  // Inventory and close-ups, a second's wait, the black cover out over 2 s, the bottom bar shown,
  // the banner left alone, then Opening_01.
  Seq Start() override;
  void Gimmic(Object*, Object*) override {}
  void LocationEvent(int) override {}
  void TapBtnAction() override {}
  // The first press starts Opening_02; later presses do nothing. The base is not run.
  void BackBtnAction() override;

  // The bottom bar in, "TextUp", and the text "Opening" from its first entry.
  Seq Opening_01();
  // Event mode, the video, the middle cover out from black, "warp_01", then music and warp out
  // over 2 s and the move to "Stage01" behind the top cover's 2 s fade-in.
  Seq Opening_02();
};

class ComponentRegistry;
void RegisterOpening(ComponentRegistry& r);

}  // namespace qm
