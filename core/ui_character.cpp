/*
 * Places, hides and recolours the portraits listed in `setting`. Init copies the positions of
 * three place widgets, and CharacterShow takes its x from those copies, so Init has to come first.
 * now_position links the methods: CharacterShow writes it, while CharacterHide and Describe choose
 * portraits by it.
 */
#include "core/ui_character.h"

#include <fmt/format.h>

namespace qm {

namespace {

const std::vector<std::string_view> kCharacterNames = {"End",      "System",   "Unknown", "Sister",
                                                       "Brother",  "Guide",    "Neko",    "Kusuri",
                                                       "Guest_01", "Guest_02", "Guest_03"};

// Places are stored in lower case, whereas CharacterShow takes its situation capitalised; "Left"
// is not a place here.
bool IsPlace(std::string_view p) {
  return p == "left" || p == "right" || p == "center";
}

}  // namespace

void UI_Character::Bind(UI_Character& self, Binder& b) {
  b.Ref("chara_left", self.chara_left);
  b.Ref("chara_right", self.chara_right);
  b.Ref("chara_center", self.chara_center);
  b.Ref("name_frame", self.name_frame);
  b.Ref("name_labels", self.name_labels);
  b.Ref("name_text", self.name_text);
  b.List<Character>("setting", self.setting, [](Character& c, Binder& cb) {
    cb.Field("name", c.name);
    cb.Ref("chara_obj", c.chara_obj);
    cb.Ref("chara_face", c.chara_face);
    cb.Field("chara_color", c.chara_color);
    cb.Enum("tag", c.tag, kCharacterNames);
  });
}

std::string UI_Character::Describe() const {
  std::string out;
  for (const Character& c : setting) {
    // Hiding does not clear now_position, so a hidden portrait is still listed, for example as
    // "Sister@left(hidden)".
    if (c.now_position.empty()) continue;
    const bool shown = c.chara_obj && c.chara_obj->active_self();
    out += fmt::format("{}{}@{}{}", out.empty() ? "" : " ", c.name, c.now_position,
                       shown ? "" : "(hidden)");
  }
  return out;
}

void UI_Character::Init() {
  if (chara_left) pos_left = chara_left->local_position;
  if (chara_right) pos_right = chara_right->local_position;
  if (chara_center) pos_center = chara_center->local_position;
}

// The pointer leads into the `setting` vector, so it must not be kept across a change to that
// list.
Character* UI_Character::Find(SelectCharacter tag) {
  for (Character& c : setting)
    if (c.tag == tag) return &c;
  return nullptr;
}

void UI_Character::CharacterShow(SelectCharacter tag, std::string_view situation) {
  Character* c = Find(tag);
  if (!c) return;
  const Vec3* place = nullptr;
  std::string_view position;
  if (situation == "Left")
    place = &pos_left, position = "left";
  else if (situation == "Right")
    place = &pos_right, position = "right";
  else if (situation == "Center")
    place = &pos_center, position = "center";
  // Leaves before anything is changed, so an unknown situation or a speaker without a portrait
  // object keeps its former place and visibility.
  if (!place || !c->chara_obj) return;
  c->chara_obj->local_position.x = place->x;
  c->chara_obj->SetActive(true);
  // Nobody else at this place is moved away: two speakers shown at "Left" both hold "left", and
  // CharacterHide("left") hides both.
  c->now_position = std::string(position);
  CharacterSpot(c->chara_obj->Get<Sprite>());
}

void UI_Character::CharacterHide(std::string_view tag_name) {
  const bool all = tag_name == "all";
  if (!all && !IsPlace(tag_name)) return;
  for (Character& c : setting) {
    // A speaker that was never placed has an empty now_position, so even "all" leaves its object
    // as it is.
    if (!IsPlace(c.now_position)) continue;
    if (!all && c.now_position != tag_name) continue;
    if (c.chara_obj) c.chara_obj->SetActive(false);
  }
}

void UI_Character::CharacterSpot(Sprite* sprite) {
  if (sprite) sprite->color = Color::White();
}

void UI_Character::CharacterFace(SelectCharacter tag, const std::string& face) {
  for (Character& c : setting)
    if (c.tag == tag && c.chara_face) c.chara_face->sprite_name = face;
}

std::string UI_Character::CharacterName(SelectCharacter tag) const {
  for (const Character& c : setting)
    if (c.tag == tag) return c.name;
  return {};
}

Color UI_Character::GetCharacterColor(SelectCharacter tag) const {
  for (const Character& c : setting)
    if (c.tag == tag) return c.chara_color;
  // White also means a speaker without a colour of its own, so callers cannot tell that case from
  // an unknown tag.
  return Color::White();
}

}  // namespace qm
