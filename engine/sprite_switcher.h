// Sprite switchers: a component that shows one of an ordered list of sprite names on a target
// sprite (a picture in the town or a widget of the user interface).
#pragma once

#include <string>
#include <vector>

#include "engine/graphics.h"

namespace qm {

class SpriteSwitcher : public Component {
 public:
  Sprite* target_sprite = nullptr;   // defaults to the sprite on the same object
  std::vector<std::string> sprites;  // scene data
  std::vector<std::string> name;     // filled in Awake from `sprites`, same index

  void Awake() override;
  // Shows the sprite with that name; an unknown name is logged and changes nothing.
  void Change(std::string_view sprite_name);
  // Shows sprite number `num` of the list; out of range is logged and changes nothing.
  void ChangeNum(int num);
  std::string GetNowSprite() const;
  // The list index of the sprite shown, -1 if it is not in the list.
  int GetNowSpriteNum() const;
};

// A switcher of a sprite in the town.
class SpriteController : public SpriteSwitcher {
 public:
  static constexpr std::string_view kTypeName = "SpriteController";
  std::string_view TypeName() const override { return "SpriteController"; }
};

// A switcher of a sprite widget of the user interface.
class UI_SpriteController : public SpriteSwitcher {
 public:
  static constexpr std::string_view kTypeName = "UI_SpriteController";
  std::string_view TypeName() const override { return "UI_SpriteController"; }
};

}  // namespace qm
