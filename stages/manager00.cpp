#include "stages/manager00.h"

#include "core/ui_fade.h"
#include "core/ui_manager.h"
#include "core/ui_toolbar.h"
#include "loader/component_registry.h"

namespace qm {

namespace {
constexpr std::string_view kTestItem = "item_dummy_01";
}

Manager00::Manager00() {
  OnTap("Sc00_Clear", [this] { Run(StageClear(), "StageClear"); });
}

void Manager00::Bind(Manager00& self, Binder& b) {
  GameManager::Bind(self, b);
  b.Ref("dummy", self.dummy);
}

Seq Manager00::Start() {
  co_await BaseStart();
  if (ui && ui->top_fade) co_await ui->top_fade->FadeOut(2, 1);
  if (ui && ui->tool) {
    if (ui->tool->top.obj) ui->tool->top.obj->SetActive(true);
    if (ui->tool->bottom.obj) ui->tool->bottom.obj->SetActive(true);
  }
  if (top_fade) Run(top_fade->FadeIn(1, 0), "top bar in");
  if (bottom_fade) co_await bottom_fade->FadeIn(1, 0);
  ScreenActive(true);
  if (ui && ui->tool && ui->tool->move.obj) ui->tool->move.obj->SetActive(true);
}

void Manager00::GetTest() {
  TakeItem(dummy, std::string(kTestItem), 4, "Common");
}

void Manager00::UseTest() {
  if (Selected(kTestItem)) {
    ItemUse(std::string(kTestItem));
    UpscreenShow(std::string(kTestItem), "upscreen");
    TextShow("Common", 6);
  } else {
    TextShow("Common", 0);
  }
}

void RegisterStage00(ComponentRegistry& r) {
  r.Register<Manager00>(std::string(Manager00::kTypeName));
  r.Method<Manager00>(Manager00::kTypeName, "GetTest",
                      [](Manager00& m, const std::string&) { m.GetTest(); });
  r.Method<Manager00>(Manager00::kTypeName, "UseTest",
                      [](Manager00& m, const std::string&) { m.UseTest(); });
  r.Method<Manager00>(
      Manager00::kTypeName, "InputAction01",
      [](Manager00& m, const std::string& a) { m.InputAction01(a.empty() ? 0 : std::stoi(a)); });
  r.Method<Manager00>(Manager00::kTypeName, "InputClear01",
                      [](Manager00& m, const std::string&) { m.InputClear01(); });
  r.Method<Manager00>(Manager00::kTypeName, "InputFaild01",
                      [](Manager00& m, const std::string&) { m.InputFaild01(); });
}

}  // namespace qm
