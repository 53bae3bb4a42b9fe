// The inventory: the row of item boxes, what each holds, which one is selected and whether its
// close-up is open, and the item descriptions. It does not open close-ups or show texts
// (GameManager::ItemSelect does) and saves nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/graphics.h"
#include "engine/object.h"
#include "loader/binder.h"

namespace qm {

// One item's description: its name and the text shown in the message window (a scene file may
// write it "@key" for the language's string table).
struct ItemData {
  std::string sprite_name;
  std::string text;
};

struct ItemSetting {
  std::vector<ItemData> data;
};

class ItemManager : public Component {
 public:
  static constexpr std::string_view kTypeName = "ItemManager";

  ItemSetting item_setting;            // scene data
  std::vector<Object*> item_box;       // the boxes in display order (scene data)
  std::vector<Sprite*> item_sprite;    // per box: child "UseItem", the picture
  std::vector<Object*> item_select;    // per box: child "ItemSelect", the selection frame
  std::vector<Object*> item_blocker;   // per box: child "SelectBlock", the cover
  std::vector<std::string> box_state;  // per box: item name or "none"
  std::string item_state;              // item + "_use", item + "_up", or empty
  int pre_item_state = -1;             // box selected last, -1 for none

  static void Bind(ItemManager& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }
  std::string Describe() const override;

  // Collects each box's three children and empties every box.
  void InitItem();
  // Puts the item into the lowest free box; selects it if `use`. No free box: logged, item lost.
  void ItemEnable(const std::string& item_name, bool use);
  // Takes the item out of its box and clears the selection. Not in a box: logged.
  void ItemDisable(const std::string& item_name);
  // `state` "none", "use", "up", or anything else for a tap on the box (see the cycle in the .cpp).
  void ChangeItemState(int box_num, const std::string& state);
  // Clears the selection and every box_state (pictures unchanged).
  void ItemStateReset();
  // ItemStateReset, then hides every picture and disables every box.
  void ItemAllReset();
  // True if some box's state contains `item_name`.
  bool ItemHaving(const std::string& item_name) const;
  // Hides every box's cover when `active`, shows them when not.
  void ItemBtnActive(bool active);

  // The description of the first ItemData with that sprite name, or empty.
  std::string ItemText(std::string_view sprite_name) const;
};

}  // namespace qm
