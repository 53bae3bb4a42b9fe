// The stage controller's message-window operations: showing a text from an entry, the tap
// button's advance, closing, and placing the speaker's portrait.
#include "core/game_manager.h"

#include <fmt/format.h>

#include "core/gimmic_table.h"
#include "core/item_manager.h"
#include "core/ui_character.h"
#include "core/ui_manager.h"
#include "core/ui_text.h"
#include "core/ui_toolbar.h"
#include "core/upscreen_manager.h"
#include "engine/debug.h"

namespace qm {

namespace {

// Squared distance between colours as four-component vectors under which they count as equal.
constexpr float kColorTolerance = 1e-10f;

bool IsWhite(const Color& c) {
  const float dr = c.r - 1, dg = c.g - 1, db = c.b - 1, da = c.a - 1;
  return dr * dr + dg * dg + db * db + da * da < kColorTolerance;
}

void SetShown(Object* o, bool on) {
  if (o) o->SetActive(on);
}

}  // namespace

const TextEvent* GameManager::FindText(std::string_view name) const {
  for (const TextEvent& e : stage_text)
    if (e.event_name == name) return &e;
  return nullptr;
}

void GameManager::TextShow(const std::string& text_name, int text_num) {
  const TextEvent* ev = FindText(text_name);
  if (!ev) {
    // Nothing to read and no tap that could end it: the window closes as after a text's end
    // (close-up free, item boxes free, the back button) instead of waiting for good.
    Debug::LogWarningFormat("text event \"{}\" is not in scene {}; the message window closes",
                            text_name, engine().ActiveSceneName());
    if (ui && ui->text) ui->text->StopScroll();
    TextClose();
    if (up_screen) SetShown(up_screen->blocker, false);
    if (item) item->ItemBtnActive(true);
    if (ui && ui->tool) ui->tool->ChangeBtnAction("back");
    return;
  }
  text_pointer = text_num == -1 ? 0 : text_num;
  if (ui && ui->tool) {
    SetShown(ui->tool->bottom.text_frame, true);
    SetShown(ui->tool->bottom.chara_frame, true);
    ui->tool->ChangeBtnAction("tap");
  }
  if (up_screen) SetShown(up_screen->blocker, true);
  Run(TextRun(ev, text_pointer, "scroll"), "TextRun");
}

void GameManager::TextShow(const LineRef& line) {
  if (line.index < 0) {
    Warn(fmt::format("text '{}' was never resolved", line.written));
    return;
  }
  TextShow(line.event, line.index);
}

void GameManager::TextChange() {
  if (!ui || !ui->text || !ui->text->now_event) return;
  UI_Text& t = *ui->text;
  std::string mode = "skip";
  if (t.text_completed) {
    ++text_pointer;
    mode = "scroll";
  }
  Run(TextRun(t.now_event, text_pointer, std::move(mode)), "TextRun");
}

void GameManager::TextClose() {
  text_pointer = 0;
  if (ui && ui->tool) {
    SetShown(ui->tool->bottom.text_frame, false);
    SetShown(ui->tool->bottom.chara_frame, false);
  }
  if (ui && ui->text) ui->text->now_event = nullptr;
  if (ui && ui->chara) ui->chara->CharacterHide("all");
}

void GameManager::CommonText(const std::string& obj_name) {
  if (obj_name == "TextUp") {
    UpscreenClose();
  } else {
    TextClose();
  }
}

Seq GameManager::TextRun(const TextEvent* text_event, int text_num, std::string mode) {
  if (!ui || !ui->text || !text_event || text_num < 0 ||
      static_cast<size_t>(text_num) >= text_event->parameters.size()) {
    Debug::LogWarningFormat("text event '{}' has no entry {}",
                            text_event ? text_event->event_name : "(none)", text_num);
    co_return;
  }
  UI_Text& window = *ui->text;
  const TextParameter& entry = text_event->parameters[static_cast<size_t>(text_num)];
  const size_t next = static_cast<size_t>(text_num) + 1;
  // A text that runs off the end of its event (no End entry after it) ends there.
  const bool last = next >= text_event->parameters.size() ||
                    text_event->parameters[next].character == SelectCharacter::End;

  // 1-2. The speaker's colour and portrait.
  const Color speaker = ui->chara ? ui->chara->GetCharacterColor(entry.character) : Color::White();
  TextCharacter(entry.character, entry.situation);
  // 3-5. The event, the label's colour (a speaker's own colour wins) and the face.
  window.now_event = text_event;
  Label* label = window.text_labels;
  if (label) label->color = IsWhite(speaker) ? entry.text_color : speaker;
  if (!entry.face.empty() && ui->chara) ui->chara->CharacterFace(entry.character, entry.face);
  // 6. Item boxes are blocked while the text goes on and freed on its last entry.
  if (item) item->ItemBtnActive(last);
  // 7. Alignment.
  if (label && entry.text_position >= 0 && entry.text_position <= 2)
    label->alignment = entry.text_position;
  // 8. Type or show the entry.
  if (mode == "scroll") {
    const uint64_t serial = window.typing_serial() + 1;
    co_await window.TextScrollShow(label, text_event, text_num);
    // Overtaken by a skip, another text or a stop: whoever took over finishes the window.
    if (window.typing_serial() != serial) co_return;
  } else if (mode == "skip") {
    window.TextSkipShow(label, text_event, text_num);
  }
  // 9. On the last entry the close-up is free again and the tap button becomes back.
  if (last) {
    if (up_screen) SetShown(up_screen->blocker, false);
    if (ui->tool) ui->tool->ChangeBtnAction("back");
  }
}

void GameManager::TextCharacter(SelectCharacter select_chara, SelectSituation select_situ) {
  if (!ui || !ui->chara) return;
  UI_Character& c = *ui->chara;
  // The speaker's name is looked up for each entry; the window does not show it.
  [[maybe_unused]] const std::string name = c.CharacterName(select_chara);
  switch (select_situ) {
    case SelectSituation::None:
      break;
    case SelectSituation::Single_Left:
      c.CharacterHide("all");
      c.CharacterShow(select_chara, "Left");
      break;
    case SelectSituation::Single_Right:
      c.CharacterHide("all");
      c.CharacterShow(select_chara, "Right");
      break;
    case SelectSituation::Single_Center:
      c.CharacterHide("all");
      c.CharacterShow(select_chara, "Center");
      break;
    case SelectSituation::Multi_Left:
      c.CharacterHide("left");
      c.CharacterShow(select_chara, "Left");
      break;
    case SelectSituation::Multi_Right:
      c.CharacterHide("right");
      c.CharacterShow(select_chara, "Right");
      break;
    case SelectSituation::Multi_Center:
      c.CharacterHide("center");
      c.CharacterShow(select_chara, "Center");
      break;
    case SelectSituation::TextOnly:
      c.CharacterHide("all");
      break;
  }
}

}  // namespace qm
