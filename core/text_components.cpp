/*
 * Registers the message window's two components under their type names, along with the methods
 * that can be called by name with one string argument.
 */
#include "core/text_components.h"

#include "core/ui_character.h"
#include "core/ui_text.h"

namespace qm {

void RegisterTextComponents(ComponentRegistry& r) {
  r.Register<UI_Text>(std::string(UI_Text::kTypeName));
  const std::string chara(UI_Character::kTypeName);
  r.Register<UI_Character>(chara);
  // An argument check returns an empty string to accept and a complaint to refuse; here just the
  // empty argument passes.
  auto no_arg = [](const std::string& a) -> std::string {
    return a.empty() ? "" : "takes no argument";
  };
  r.Method<UI_Text>(
      UI_Text::kTypeName, "StopScroll", [](UI_Text& t, const std::string&) { t.StopScroll(); },
      no_arg);
  r.Method<UI_Character>(
      chara, "CharacterHide",
      [](UI_Character& c, const std::string& where) { c.CharacterHide(where); },
      [](const std::string& a) -> std::string {
        return a == "all" || a == "left" || a == "right" || a == "center"
                   ? ""
                   : "takes all, left, right or center";
      });
}

}  // namespace qm
