/*
 * Binds the panel references by their scene names, then sets up the stage's panels in a fixed
 * order, each skipped when its reference is null. InitUI leaves the message window, both covers
 * and the text loader untouched.
 */
#include "core/ui_manager.h"

#include "core/ui_character.h"
#include "core/ui_fade.h"
#include "core/ui_hint.h"
#include "core/ui_panels.h"
#include "core/ui_text.h"
#include "core/ui_toolbar.h"
#include "net/hint_text_dl.h"

namespace qm {

void UIManager::Bind(UIManager& self, Binder& b) {
  b.Ref("tool", self.tool);
  b.Ref("menu", self.menu);
  b.Ref("joint", self.joint);
  b.Ref("hint", self.hint);
  b.Ref("clear", self.clear);
  b.Ref("text", self.text);
  b.Ref("chara", self.chara);
  b.Ref("mid_fade", self.mid_fade);
  b.Ref("top_fade", self.top_fade);
  b.Ref("text_dl", self.text_dl);
  b.Field("text_event", self.text_event);
  b.Field("event_tap", self.event_tap);
  b.Field("event_tap_text", self.event_tap_text);
  b.Field("event_anchor", self.event_anchor);
}

void UIManager::InitUI() {
  if (tool) tool->Init();
  if (clear) clear->Init();
  if (menu) menu->Init();
  if (joint) joint->Init();
  if (chara) chara->Init();
  if (hint) hint->Init();
}

// Does nothing without a cover. The widget is switched on first, then set to level 1.
void UIManager::SetBlackScreen() {
  if (!top_fade) return;
  top_fade->widget().SetActive(true);
  top_fade->Init(1);
}

}  // namespace qm
