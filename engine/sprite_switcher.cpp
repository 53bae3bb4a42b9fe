/*
 * Shows a sprite by writing its name into the target; the current one is read back from the target
 * rather than remembered, so a change made elsewhere is seen too.
 */
#include "engine/sprite_switcher.h"

#include "engine/debug.h"

namespace qm {

void SpriteSwitcher::Awake() {
  if (!target_sprite) target_sprite = owner().Get<Sprite>();
  name = sprites;
}

void SpriteSwitcher::Change(std::string_view sprite_name) {
  // Searches the list copied in Awake; with duplicates the first index wins.
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == sprite_name) {
      ChangeNum(static_cast<int>(i));
      return;
    }
  }
  Debug::Log("Error: " + std::string(sprite_name) + " is not.");
}

void SpriteSwitcher::ChangeNum(int num) {
  // With three sprites, 0 to 2 pass; a missing target is logged the same way.
  if (!target_sprite || num < 0 || num >= static_cast<int>(sprites.size())) {
    Debug::LogWarningFormat("{}: no sprite number {} on \"{}\"", TypeName(), num, owner().name());
    return;
  }
  target_sprite->sprite_name = sprites[num];
}

std::string SpriteSwitcher::GetNowSprite() const {
  return target_sprite ? target_sprite->sprite_name : std::string();
}

int SpriteSwitcher::GetNowSpriteNum() const {
  const std::string now = GetNowSprite();
  for (size_t i = 0; i < sprites.size(); ++i)
    if (sprites[i] == now) return static_cast<int>(i);
  return -1;
}

}  // namespace qm
