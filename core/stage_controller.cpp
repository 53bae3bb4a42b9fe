/*
 * Layers the shared stage behaviour over GameManager: creation and taps run the base first, and
 * the longer steps are coroutines made of fades, sounds, waits and close-up calls. Interface
 * pointers are tested before use, so a missing bar or cover skips its own step and the sequence
 * goes on. OpenLock and JointSequence hold event mode across their waits and release it before
 * opening a close-up.
 */
#include "core/stage_controller.h"

#include "core/gimmic_table.h"
#include "core/item_manager.h"
#include "core/screen_manager.h"
#include "core/ui_fade.h"
#include "core/ui_manager.h"
#include "core/ui_toolbar.h"
#include "core/upscreen_manager.h"
#include "engine/tap_area.h"

namespace qm {

void StageController::Awake() {
  GameManager::Awake();
  if (ui && ui->tool) ui->tool->TakeBarFades(top_fade, bottom_fade);
}

void StageController::Gimmic(Object* obj3d, Object* obj2d) {
  GameManager::Gimmic(obj3d, obj2d);
  if (!obj3d) return;  // taps on the user interface are not the stage's business
  // Rows are found by object name, so renaming a tappable object in the scene cuts it off from its
  // row.
  if (GimmicTable* t = stage_table()) t->Tap(*this, obj3d->name());
}

Seq StageController::UsualStart(bool music) {
  if (music) audio().PlayMusic("stage");
  if (ui && ui->top_fade) co_await ui->top_fade->FadeOut(2, 1);
  if (ui && ui->tool) {
    if (ui->tool->top.obj) ui->tool->top.obj->SetActive(true);
    if (ui->tool->bottom.obj) ui->tool->bottom.obj->SetActive(true);
  }
  // Started without waiting, so both bars fade during the same second; the wait is on the bottom
  // bar. With every fade present, the banner and scene taps come after 2 + 1 = 3 seconds.
  if (top_fade) Run(top_fade->FadeIn(1, 0), "top bar in");
  if (bottom_fade) co_await bottom_fade->FadeIn(1, 0);
  AdsBanner(true);
  ScreenActive(true);
  if (ui && ui->tool && ui->tool->move.obj) ui->tool->move.obj->SetActive(true);
}

Seq StageController::OpenLock(Object* panel, Object* guarded, std::string next_closeup) {
  EventMode(true);
  audio().Play("unlock_01");
  co_await Wait{1.0};
  if (panel) panel->SetActive(false);
  if (guarded) {
    // The guarded thing may carry either kind of tap area, so both are tried.
    if (auto* t = guarded->Get<TapArea3D>()) t->enabled = true;
    if (auto* t = guarded->Get<TapArea2D>()) t->enabled = true;
  }
  EventMode(false);
  UpscreenClose();
  UpscreenShow(next_closeup, "upscreen");
  TextShow("Common_01", 2);
}

Seq StageController::JointSequence() {
  EventMode(true);
  ChangeWindowMode(1);
  audio().StopMusic(2.0f);
  // The closing lines are told over the last place, dimmed to night; the stage is over, so the
  // inventory goes.
  if (ui && ui->mid_fade) co_await ui->mid_fade->FadeTo(2, 0, kJointDim);
  co_await Wait{1.0};
  if (ui && ui->tool && ui->tool->bottom.item_row) ui->tool->bottom.item_row->SetActive(false);
  EventMode(false);
  UpscreenShow("TextUp", "upscreen");
  TextShow("Joint", 0);
}

}  // namespace qm
