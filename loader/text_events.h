// The text events of a scene as read from the language files: named lists of message entries,
// each a speaker, a portrait placement, a colour, an alignment, the text and its tags. Plain data;
// the message window gives them their behaviour.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace qm {

enum class SelectCharacter {
  End = 0,
  System = 1,
  Unknown = 2,
  Sister = 3,
  Brother = 4,
  Guide = 5,
  Neko = 6,
  Kusuri = 7,
  Guest_01 = 8,
  Guest_02 = 9,
  Guest_03 = 10
};

enum class SelectSituation {
  None = 0,
  Single_Left = 1,
  Single_Right = 2,
  Single_Center = 3,
  Multi_Left = 4,
  Multi_Right = 5,
  Multi_Center = 6,
  TextOnly = 7
};

struct TextTag {
  std::string target;
  std::string tag_code;
};

struct TextParameter {
  SelectCharacter character = SelectCharacter::End;
  SelectSituation situation = SelectSituation::None;
  std::string face;       // sprite name of the speaker's face for this entry, empty for none
  int text_position = 0;  // 0 left, 1 centre, 2 right
  Color text_color = Color::White();
  std::string text;
  std::vector<TextTag> tags;
  std::string label;  // a name stage code and rows address this entry by; empty for none
};

struct TextEvent {
  std::string event_name;
  std::vector<TextParameter> parameters;

  // The index of the entry labelled `label`, or -1.
  int IndexOf(std::string_view label) const {
    for (size_t i = 0; i < parameters.size(); ++i)
      if (!label.empty() && parameters[i].label == label) return static_cast<int>(i);
    return -1;
  }
  // Whether a text can start at entry `i`: in range, not an End, and closed by a later End.
  bool Startable(int i) const {
    if (i < 0 || static_cast<size_t>(i) >= parameters.size()) return false;
    if (parameters[i].character == SelectCharacter::End) return false;
    for (size_t j = i + 1; j < parameters.size(); ++j)
      if (parameters[j].character == SelectCharacter::End) return true;
    return false;
  }
};

}  // namespace qm
