// GameManager: the inventory operations the stages call, and the tap on an item box.
#include "core/game_manager.h"
#include "core/item_manager.h"
#include "core/ui_manager.h"
#include "core/ui_text.h"
#include "core/ui_toolbar.h"
#include "core/upscreen_manager.h"
#include "engine/debug.h"
#include "engine/graphics.h"

namespace qm {

void GameManager::ItemGet(const std::string& item_name, bool use) {
  if (use) audio().Play("item_get");
  if (item) item->ItemEnable(item_name, use);
}

void GameManager::ItemUse(const std::string& item_name) {
  if (item) item->ItemDisable(item_name);
}

void GameManager::ItemSelect(int item_num) {
  if (!item || item_num < 0 || item_num >= static_cast<int>(item->box_state.size()) ||
      item_num >= static_cast<int>(item->item_sprite.size())) {
    Debug::LogWarningFormat("GameManager: ItemSelect of a box that does not exist ({})", item_num);
    return;
  }
  const size_t box = static_cast<size_t>(item_num);
  item->ChangeItemState(item_num, "");
  audio().Play("btn_item");
  if (item->item_state.find("_up") == std::string::npos) return;

  // Second tap on the selected box: the item's own close-up with its description.
  const Sprite* pic = item->item_sprite[box];
  const std::string up_name = pic ? pic->sprite_name : item->box_state[box];
  if (up_screen && up_screen->now_up.find("item") != std::string::npos)
    UpscreenBack();  // an item close-up is open: this one takes its place
  else
    UpscreenClose();
  UpscreenShow(up_name, "soundoff");

  const std::string description = item->ItemText(item->box_state[box]);
  UI_Text* text = ui ? ui->text : nullptr;
  if (text) text->StopScroll();
  if (up_screen && up_screen->blocker) up_screen->blocker->SetActive(false);
  if (text && text->text_labels) {
    Label& label = *text->text_labels;
    label.color = Color::White();
    label.text = description;
    label.alignment = 0;  // left
  }
  if (UI_Toolbar* tool = ui ? ui->tool : nullptr) {
    if (tool->bottom.text_frame) tool->bottom.text_frame->SetActive(true);
    if (tool->bottom.chara_frame) tool->bottom.chara_frame->SetActive(true);
    tool->ChangeBtnAction("back");
  }
}

}  // namespace qm
