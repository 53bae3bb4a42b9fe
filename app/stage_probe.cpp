#include "app/stage_probe.h"

#include "core/game_manager.h"
#include "core/item_manager.h"
#include "core/screen_manager.h"
#include "core/ui_fade.h"
#include "core/ui_manager.h"
#include "core/ui_text.h"
#include "core/ui_toolbar.h"
#include "core/upscreen_manager.h"
#include "engine/graphics.h"
#include "engine/scene.h"
#include "engine/tween.h"
#include "locks/lock_panel.h"

namespace qm {

namespace {
bool Fading(const UI_Fade* f) {
  return f && f->tween && f->tween->playing();
}
// The cover is up and takes every tap: from the start of its fade-in to the end of its fade-out,
// also while it rests opaque between the two (a faded move, a scene change).
bool Blocking(const UI_Fade* f) {
  const TapArea2D* tap = f ? f->tap_area() : nullptr;
  return tap && tap->enabled && f->widget().ActiveInHierarchy();
}
}  // namespace

int StageProbe::Location() const {
  return gm_ && gm_->screen ? gm_->screen->now_screen : -1;
}

std::string StageProbe::Closeup() const {
  return gm_ && gm_->up_screen ? gm_->up_screen->now_up : std::string();
}

std::vector<std::string> StageProbe::Items() const {
  std::vector<std::string> out;
  if (!gm_ || !gm_->item) return out;
  for (const auto& s : gm_->item->box_state)
    if (s != "none") out.push_back(s);
  return out;
}

std::string StageProbe::SelectedItem() const {
  if (!gm_ || !gm_->item) return {};
  std::string s = gm_->item->item_state;
  for (std::string_view suffix : {"_use", "_up"}) {
    if (s.size() > suffix.size() && s.ends_with(suffix))
      return s.substr(0, s.size() - suffix.size());
  }
  return s;
}

std::string StageProbe::MessageText() const {
  if (!gm_ || !gm_->ui || !gm_->ui->text || !gm_->ui->text->text_labels) return {};
  // The label keeps its last text when the window closes; only a shown window is read.
  if (gm_->ui->tool && gm_->ui->tool->bottom.text_frame &&
      !gm_->ui->tool->bottom.text_frame->ActiveInHierarchy())
    return {};
  return gm_->ui->text->text_labels->PlainText();
}

bool StageProbe::Typing() const {
  return gm_ && gm_->ui && gm_->ui->text && !gm_->ui->text->text_completed;
}

std::string StageProbe::Busy() const {
  if (!gm_) return {};
  // The controller's start sequence (set-up, start location, hint texts, the opening fade) runs
  // with scene taps off: the scene takes no input until it has ended.
  const std::string start_label = std::string(gm_->TypeName()) + ".Start";
  for (const auto& t : gm_->game().scheduler().Tasks())
    if (!t->finished && t->owner == &gm_->owner() && t->label == start_label)
      return "scene starting";
  if (gm_->event_mode()) return "event mode";
  if (gm_->ui) {
    if (Typing()) return "text typing";
    if (Fading(gm_->ui->top_fade) || Fading(gm_->ui->mid_fade)) return "cover fade";
    // Only the top cover lies over everything; the middle cover stays up under the panels and the
    // message window at a stage's end, which take input above it.
    if (Blocking(gm_->ui->top_fade)) return "cover up";
  }
  return {};
}

std::string StageProbe::MoveTo(int n) {
  if (!gm_) return "no stage controller";
  gm_->LocationMove(std::to_string(n));
  return {};
}

namespace {

// Every lock panel of the loaded scenes called `panel`, by its object's name or its member name.
void CollectPanels(Object& o, std::string_view panel, std::vector<LockPanel*>& out) {
  if (o.destroyed()) return;
  for (const auto& c : o.components())
    if (auto* p = dynamic_cast<LockPanel*>(c.get()))
      if (o.name() == panel || p->MemberName() == panel) out.push_back(p);
  for (const auto& ch : o.children()) CollectPanels(*ch, panel, out);
}

}  // namespace

std::vector<Object*> StageProbe::KeysFor(std::string_view panel,
                                         const std::optional<std::string>& text,
                                         std::string* error) {
  error->clear();
  std::vector<LockPanel*> found;
  if (gm_)
    for (const auto& sc : gm_->game().scenes()) CollectPanels(sc->root(), panel, found);
  if (found.empty()) {
    *error = "this scene has no lock panel named \"" + std::string(panel) + "\"";
    return {};
  }
  // A shown panel is the one the player sees; otherwise the first in tree order.
  LockPanel* p = found.front();
  for (LockPanel* f : found)
    if (f->PanelObject().ActiveInHierarchy()) {
      p = f;
      break;
    }
  return p->KeysFor(text, error);
}

}  // namespace qm
