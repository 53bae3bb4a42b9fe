/*
 * Keeps the row of item boxes as parallel vectors, so one index names a box, its picture, frame,
 * cover and box_state entry. InitItem has to fill these vectors from item_box before ItemEnable
 * can find a box. Selecting and deselecting go through ChangeItemState, which builds item_state
 * from the box's entry and lights the matching frame. Whether a box is free is read from its
 * picture's active flag, not from box_state.
 */
#include "core/item_manager.h"

#include <fmt/format.h>

#include "engine/debug.h"
#include "engine/tap_area.h"

namespace qm {

namespace {
// Doubles as the empty mark in box_state and as the deselect request to ChangeItemState, so no
// item can bear this name.
constexpr const char* kNone = "none";

void SetTappable(Object* box, bool on) {
  if (!box) return;
  if (auto* tap = box->Get<TapArea2D>()) tap->enabled = on;
}
void SetShown(Object* o, bool on) {
  if (o) o->SetActive(on);
}
Object* At(const std::vector<Object*>& v, size_t i) {
  return i < v.size() ? v[i] : nullptr;
}
}  // namespace

void ItemManager::Bind(ItemManager& self, Binder& b) {
  b.Record<ItemSetting>("item_setting", self.item_setting, [](ItemSetting& s, Binder& sb) {
    sb.List<ItemData>("data", s.data, [](ItemData& d, Binder& db) {
      db.Field("sprite_name", d.sprite_name);
      db.Field("text", d.text);
    });
  });
  b.Ref("item_box", self.item_box);
}

std::string ItemManager::Describe() const {
  std::string boxes;
  for (const auto& s : box_state) boxes += (boxes.empty() ? "" : ",") + s;
  return fmt::format("state='{}' pre={} boxes=[{}]", item_state, pre_item_state, boxes);
}

void ItemManager::InitItem() {
  item_sprite.clear();
  item_select.clear();
  item_blocker.clear();
  box_state.clear();
  for (Object* box : item_box) {
    Object* pic = box ? box->ChildNamed("UseItem") : nullptr;
    Object* frame = box ? box->ChildNamed("ItemSelect") : nullptr;
    Object* cover = box ? box->ChildNamed("SelectBlock") : nullptr;
    Sprite* sprite = pic ? pic->Get<Sprite>() : nullptr;
    if (!sprite || !frame || !cover)
      Debug::LogWarningFormat("ItemManager: box '{}' lacks UseItem, ItemSelect or SelectBlock",
                              box ? box->name() : std::string("(none)"));
    // Pushed even when null, so that all the vectors keep the box's index; later uses test for
    // null.
    item_sprite.push_back(sprite);
    item_select.push_back(frame);
    item_blocker.push_back(cover);
    box_state.push_back(kNone);
    if (sprite) sprite->owner().SetActive(false);
    SetShown(frame, false);
    SetTappable(box, false);
  }
  ItemBtnActive(true);
}

void ItemManager::ItemEnable(const std::string& item_name, bool use) {
  for (size_t i = 0; i < item_sprite.size(); ++i) {
    Sprite* pic = item_sprite[i];
    // A showing picture means occupied, and a box without a picture is passed over. An item added
    // twice takes two boxes, of which ItemDisable empties the lower one.
    if (!pic || pic->owner().active_self()) continue;
    // Set before ChangeItemState, which builds item_state from this entry.
    box_state[i] = item_name;
    pic->sprite_name = item_name;
    pic->owner().SetActive(true);
    SetTappable(At(item_box, i), true);
    if (use) ChangeItemState(static_cast<int>(i), "use");
    return;
  }
  Debug::Log("その番号のアイテムはデータに存在しません");
}

void ItemManager::ItemDisable(const std::string& item_name) {
  for (size_t i = 0; i < box_state.size(); ++i) {
    if (box_state[i] != item_name) continue;
    // Drops the selection even when another box was the selected one.
    ChangeItemState(static_cast<int>(i), kNone);
    box_state[i] = kNone;
    if (i < item_sprite.size() && item_sprite[i]) item_sprite[i]->owner().SetActive(false);
    SetTappable(At(item_box, i), false);
    return;
  }
  Debug::Log("その番号のアイテムはボックスに存在しません");
}

void ItemManager::ChangeItemState(int box_num, const std::string& state) {
  if (box_num < 0 || box_num >= static_cast<int>(box_state.size())) {
    Debug::LogWarningFormat("ItemManager: no item box {}", box_num);
    return;
  }
  const size_t i = static_cast<size_t>(box_num);
  const std::string& item = box_state[i];
  Debug::Log(item);
  // Every frame goes dark first, so at most the one that select shows stays lit.
  for (Object* frame : item_select) SetShown(frame, false);

  auto select = [&](const char* suffix) {
    item_state = item + suffix;
    SetShown(At(item_select, i), true);
    pre_item_state = box_num;
  };
  auto deselect = [&] {
    item_state.clear();
    pre_item_state = -1;
  };

  // With nothing selected, taps on a box holding Key give Key_use, then Key_up, then no selection.
  // After ItemEnable with `use` the first tap already gives Key_up, because pre_item_state is that
  // box.
  if (state == kNone) {
    deselect();
  } else if (state == "use") {
    select("_use");
  } else if (state == "up") {
    select("_up");
  } else if (box_num != pre_item_state) {  // a tap on another box selects it
    select("_use");
  } else if (item_state == item + "_up") {  // third tap on the same box
    deselect();
  } else {
    select("_up");
  }
}

void ItemManager::ItemStateReset() {
  item_state.clear();
  pre_item_state = -1;
  for (Object* frame : item_select) SetShown(frame, false);
  for (auto& s : box_state) s = kNone;
}

void ItemManager::ItemAllReset() {
  ItemStateReset();
  // Hiding the pictures is what frees the boxes for ItemEnable.
  for (Sprite* pic : item_sprite)
    if (pic) pic->owner().SetActive(false);
  for (Object* box : item_box) SetTappable(box, false);
}

bool ItemManager::ItemHaving(const std::string& item_name) const {
  // A substring match, so Key is also found in a box holding Key2.
  for (const auto& s : box_state)
    if (s.find(item_name) != std::string::npos) return true;
  return false;
}

void ItemManager::ItemBtnActive(bool active) {
  for (Object* cover : item_blocker) SetShown(cover, !active);
}

std::string ItemManager::ItemText(std::string_view sprite_name) const {
  for (const auto& d : item_setting.data)
    if (d.sprite_name == sprite_name) return d.text;
  return {};
}

}  // namespace qm
