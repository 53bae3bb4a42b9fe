#include "flow/result_manager.h"

#include "core/btn_manager.h"
#include "core/item_manager.h"
#include "core/ui_fade.h"
#include "core/ui_manager.h"
#include "core/ui_toolbar.h"
#include "core/upscreen_manager.h"
#include "engine/object_switches.h"
#include "loader/component_registry.h"
#include "persistence/save_keys.h"
#include "platform/audio.h"

namespace qm {

void ResultManager::Bind(ResultManager& self, Binder& b) {
  GameManager::Bind(self, b);
  ClosingPanels::Bind(self.panels, b);
}

void ResultManager::Awake() {
  GameManager::Awake();
  if (ui && ui->tool) ui->tool->TakeBarFades(top_fade, bottom_fade);
  // The bars stay transparent in this scene: their buttons (menu, hint, item boxes) are locked
  // for good, so that an invisible button cannot open a panel.
  if (btn) btn->top_limiter = true;
}

Seq ResultManager::Start() {
  keys::Write(prefs(), keys::kEndingFlg, keys::kTrue);
  // Written here as well as in ResultShow: a player who leaves in the first second still comes
  // back to the after-story view.
  keys::Write(prefs(), keys::kCheckEnding, keys::kTrue);
  if (ui) ui->InitUI();
  if (item) item->InitItem();
  if (up_screen) up_screen->InitUpscreen();
  if (ui && ui->tool) {
    Show(ui->tool->top.obj, false);
    Show(ui->tool->bottom.obj, false);
  }
  co_await Wait{1.0};

  audio().PlayMusic("bgs");
  if (ui && ui->tool) Show(ui->tool->bottom.obj, true);
  ads_limiter = true;
  co_await ResultShow();
}

Seq ResultManager::ResultShow() {
  keys::Write(prefs(), keys::kCheckEnding, keys::kTrue);
  Show(panels.result_obj, true);
  co_await Wait{1.0};
  if (ui && ui->top_fade)
    co_await ui->top_fade->FadeOut(2, 1);
  else
    co_await Wait{2.0};
  Show(panels.result_thanks, true);
  co_await Wait{2.0};
  panels.ShowButtons();
}

void RegisterResult(ComponentRegistry& r) {
  r.Register<ResultManager>(std::string(ResultManager::kTypeName));
  r.Method<ResultManager>(ResultManager::kTypeName, "ResultClose",
                          [](ResultManager& m, const std::string&) { m.ResultClose(); });
  r.Method<ResultManager>(ResultManager::kTypeName, "ReviewClose",
                          [](ResultManager& m, const std::string&) { m.ReviewClose(); });
}

}  // namespace qm
