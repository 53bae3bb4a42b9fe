// The stage select's controller: the eight stage buttons, opened by the clears in the save (stage
// 1 always, stage n + 1 once stage n is cleared), laid out by the frame's grid, and the choice of
// a stage that fades out into its scene. The home button is bound in the scene to BtnManager.
#pragma once

#include <string>
#include <vector>

#include "core/game_manager.h"

namespace qm {

class GridLayout;
class Label;
class ComponentRegistry;

class SelectManager : public GameManager {
 public:
  static constexpr std::string_view kTypeName = "SelectManager";
  static constexpr int kStages = 8;

  // --- scene data ---
  Object* btn_home = nullptr;
  Object* select_frame = nullptr;   // carries the GridLayout (its size is the frame's)
  std::vector<Object*> btn_stages;  // "BtnStage01" .. "BtnStage08", index 0 for stage 1
  std::vector<Object*> btn_bases;   // the buttons' backgrounds (not used by the code)
  std::vector<Label*> btn_num;      // the stage numbers on the buttons
  // The look of a stage's button, by state (scene data the code only switches): index n-1 of
  // each list, shown when stage n is open / cleared / shut. Lists may be empty.
  std::vector<Object*> open_marks, clear_marks, lock_marks;

  static void Bind(SelectManager& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }

  // Creation: the base, then SelectInit.
  void Awake() override;
  // Music "opening", the grid's cells an eighth of the frame and the grid on, the top cover out
  // over 2 s.
  Seq Start() override;

  // Opens stage 1 and each stage whose predecessor is cleared; the others keep their tap areas
  // off and the label colour the scene gives them.
  void SelectInit();
  // Whether the save opens stage `n` (1 .. 8).
  bool StageOpen(int n) const;
  // A stage button: "btn_start", then the stage's scene behind the top cover's 2 s fade-in, and
  // no further choice (every stage button and the home button off).
  void BtnStage(Object* obj);
  void BtnStage(std::string_view button_name);

 private:
  GridLayout* grid() const;
  // SceneMove to the stage's scene; when that scene cannot be loaded, the buttons come back.
  Seq ChooseStage(std::string scene);
};

void RegisterSelect(ComponentRegistry& r);

}  // namespace qm
