// The message window's portraits: the speakers' settings (portrait object, face picture, colour)
// and their three places left, right and centre. It does not type text (UI_Text) and never shows
// the speaker's name by itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/graphics.h"
#include "engine/object.h"
#include "loader/binder.h"
#include "loader/text_events.h"

namespace qm {

// One speaker's portrait.
struct Character {
  std::string name;
  std::string now_position;            // "left", "right", "center" or empty
  Object* chara_obj = nullptr;         // the portrait object, may be none
  Sprite* chara_face = nullptr;        // the face picture inside it, may be none
  Color chara_color = Color::White();  // opaque white: no colour of its own
  SelectCharacter tag = SelectCharacter::End;
};

class UI_Character : public Component {
 public:
  static constexpr std::string_view kTypeName = "UI_Character";

  Object* chara_left = nullptr;
  Object* chara_right = nullptr;
  Object* chara_center = nullptr;
  Object* name_frame = nullptr;
  Label* name_labels = nullptr;
  Sprite* name_text = nullptr;
  std::vector<Character> setting;

  // The three portrait places, recorded by Init.
  Vec3 pos_left, pos_right, pos_center;

  static void Bind(UI_Character& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }
  std::string Describe() const override;

  // Records the local positions of the three portrait widgets as the portrait places.
  void Init();
  // Places the first speaker with `tag`: `situation` is "Left", "Right" or "Center" (others do
  // nothing). Only its x moves; it is shown with its sprite reset to opaque white.
  void CharacterShow(SelectCharacter tag, std::string_view situation);
  // "all" hides every placed portrait; "left", "right" or "center" those at that place.
  void CharacterHide(std::string_view tag_name);
  // Resets a portrait sprite's colour to opaque white (null is ignored).
  void CharacterSpot(Sprite* sprite);
  // Gives every speaker with `tag` the face picture `face`.
  void CharacterFace(SelectCharacter tag, const std::string& face);
  // The name of the first speaker with `tag`, empty if none.
  std::string CharacterName(SelectCharacter tag) const;
  // The colour of the first speaker with `tag`, opaque white if none.
  Color GetCharacterColor(SelectCharacter tag) const;

  // The first speaker with `tag`, or null.
  Character* Find(SelectCharacter tag);
};

}  // namespace qm
