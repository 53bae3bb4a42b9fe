// The toolbar: the top bar (menu and hint buttons, location name and picture), the bottom bar
// (the message window's frames), the move buttons and the action buttons. It lays out and shows
// or hides its parts; the buttons' handlers live in BtnManager.
#pragma once

#include <string>

#include "engine/graphics.h"
#include "engine/object.h"
#include "engine/sprite_switcher.h"
#include "loader/binder.h"

namespace qm {

class UI_Fade;

class UI_Toolbar : public Component {
 public:
  static constexpr std::string_view kTypeName = "UI_Toolbar";
  // Bar height in reference pixels.
  static constexpr int kBarHeight = 256;

  struct Top {
    Object* obj = nullptr;
    Object* menu = nullptr;
    Object* hint = nullptr;
    Object* location_frame = nullptr;
    Label* location_label = nullptr;
    UI_SpriteController* location_text = nullptr;
  };
  struct Bottom {
    Object* obj = nullptr;
    Object* text_frame = nullptr;
    Object* chara_frame = nullptr;
    Object* item_row = nullptr;  // the inventory's row of boxes
  };
  struct Move {
    Object* obj = nullptr;
    Object* btn_left = nullptr;
    Object* btn_right = nullptr;
    Object* btn_center = nullptr;
  };
  struct Action {
    Object* obj = nullptr;
    Object* btn_tap = nullptr;
    Object* btn_back = nullptr;
    Object* btn_close = nullptr;
  };

  Object* obj = nullptr;
  Top top;
  Bottom bottom;
  Move move;
  Action action;
  bool use_safeArea = true;

  // Anchor offsets in reference pixels. The top bar's edges are measured from the screen's top
  // edge, the bottom bar's from its bottom edge (y up); ApplyAnchors puts each bar's centre
  // midway between its two edges.
  int top_offset_top = 0;
  int top_offset_bottom = -kBarHeight;
  int bottom_offset_top = kBarHeight;
  int bottom_offset_bottom = 0;

  static void Bind(UI_Toolbar& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }
  std::string Describe() const override;

  // ToolderSetting, then hides both bars, both button groups and the text frame.
  void Init();
  // Anchors the bars below the safe-area inset (when use_safeArea) and above the banner.
  void ToolderSetting();
  // Anchors the bars without the safe area: top 0/-256, bottom 256/0.
  void RePosition();
  // Moves the bars to the current anchor offsets.
  void ApplyAnchors();
  // "action": action group shown, move group hidden; "move": the reverse; anything else: nothing.
  void ChangeBtnMode(const std::string& mode);
  // Hides tap, back and close, then shows the one named "tap", "back" or "close" (if any).
  void ChangeBtnAction(const std::string& btn_name);
  // Shows the move buttons the town map gives for that location in this stage.
  void ChangeBtnMove(int screen_num);
  void ChangeLocationLabel(const std::string& name);
  void ChangeLocationText(int num);

  // Puts the fades of the top and bottom bars in `top` and `bottom` (null where a bar or its fade
  // is missing), each set to alpha 0: what a controller that fades the bars in takes at creation.
  void TakeBarFades(UI_Fade*& top, UI_Fade*& bottom) const;

  // The top inset for a safe-area y offset: rounded down; a value that is not a finite,
  // non-negative number gives 0 (logged).
  static int SafeAreaInset(float safe_area_y);
};

}  // namespace qm
