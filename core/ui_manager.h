// The scene's panel holder: references to the toolbar, the panels, the message window, the two
// full-screen covers and the hint text loader, and their set-up at the stage start. Any panel may
// be missing; it owns none of them (they are objects of the scene).
#pragma once

#include <string>
#include <vector>

#include "engine/object.h"
#include "loader/binder.h"
#include "loader/text_events.h"

namespace qm {

class UI_Toolbar;
class UI_Menu;
class UI_Joint;
class UI_Hint;
class UI_Clear;
class UI_Text;
class UI_Character;
class UI_Fade;
class HintTextDL;

class UIManager : public Component {
 public:
  static constexpr std::string_view kTypeName = "UIManager";

  UI_Toolbar* tool = nullptr;
  UI_Menu* menu = nullptr;
  UI_Joint* joint = nullptr;
  UI_Hint* hint = nullptr;
  UI_Clear* clear = nullptr;
  UI_Text* text = nullptr;
  UI_Character* chara = nullptr;
  UI_Fade* mid_fade = nullptr;  // middle cover: scripted scenes
  UI_Fade* top_fade = nullptr;  // top cover: scene starts, scene changes, faded moves
  HintTextDL* text_dl = nullptr;
  TextEvent text_event;  // not used by the code
  // Sprite names by window mode (0 normal, 1 scripted): the tap, back and close buttons' picture
  // and the text frame's picture (see GameManager::ChangeWindowMode).
  std::vector<std::string> event_tap;
  std::vector<std::string> event_anchor;
  // By window mode: the colour code ("RRGGBB") of the words on the tap, back and close buttons,
  // so that they stay readable on either picture. Empty: the words keep their colour.
  std::vector<std::string> event_tap_text;

  static void Bind(UIManager& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }

  // Init of the toolbar, clear panel, menu, joint panel, portraits and hint window, if present.
  void InitUI();
  // Shows the top cover and makes it opaque at once.
  void SetBlackScreen();
};

}  // namespace qm
