/*
 * Sets up a minimal stage: its start fades the cover out, switches the bars on and fades them in,
 * and its one operation runs the clear directly.
 */
#include "stages/manager00.h"

#include "core/ui_fade.h"
#include "core/ui_manager.h"
#include "core/ui_toolbar.h"
#include "loader/component_registry.h"

namespace qm {

Manager00::Manager00() {
  // No intro: the back button goes straight to the clear chain.
  intro_steps = 0;
  DeclareOp("StageClear", [this](int) { Run(StageClear(), "StageClear"); });
}

Seq Manager00::Start() {
  co_await BaseStart();
  if (ui && ui->top_fade) co_await ui->top_fade->FadeOut(2, 1);
  if (ui && ui->tool) {
    if (ui->tool->top.obj) ui->tool->top.obj->SetActive(true);
    if (ui->tool->bottom.obj) ui->tool->bottom.obj->SetActive(true);
  }
  // Started without waiting, so both bars fade in together; the awaited bottom fade is what holds
  // back ScreenActive.
  if (top_fade) Run(top_fade->FadeIn(1, 0), "top bar in");
  if (bottom_fade) co_await bottom_fade->FadeIn(1, 0);
  ScreenActive(true);
  if (ui && ui->tool && ui->tool->move.obj) ui->tool->move.obj->SetActive(true);
}

void RegisterStage00(ComponentRegistry& r) {
  StageScript::Register<Manager00>(r);
}

}  // namespace qm
