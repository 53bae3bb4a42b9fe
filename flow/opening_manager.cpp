/*
 * Runs the opening in two halves with the player's press of the back button between them. Start
 * brings the scene into view and launches Opening_01, which puts up the text and ends; nothing
 * more happens until BackBtnAction launches Opening_02, which plays the video and leaves for the
 * stage. The parts of the shared interface are tested before use, so a step whose part is absent
 * is skipped.
 */
#include "flow/opening_manager.h"

#include "core/item_manager.h"
#include "core/ui_fade.h"
#include "core/ui_manager.h"
#include "core/ui_toolbar.h"
#include "core/upscreen_manager.h"
#include "engine/video_player.h"
#include "loader/component_registry.h"
#include "platform/audio.h"

namespace qm {

namespace {

constexpr const char* kWarp = "warp_01";

}  // namespace

void OpeningManager::Bind(OpeningManager& self, Binder& b) {
  GameManager::Bind(self, b);
  b.Ref("opening_movie", self.opening_movie);
  b.Ref("unused", self.unused);
  b.Verify([&self, line = b.Line()](SceneCheck& check) {
    if (!self.opening_movie) check.Report(line, "OpeningManager: no opening_movie (a VideoPlayer)");
    if (!check.Known(NameKind::Sound, kWarp))
      check.Report(line, std::string("OpeningManager: no sound entry \"") + kWarp + "\"");
  });
}

void OpeningManager::Awake() {
  GameManager::Awake();
  for (Object* o : unused)
    if (o) o->SetActive(false);
  if (ui && ui->tool) ui->tool->TakeBarFades(top_fade, bottom_fade);
}

Seq OpeningManager::Start() {
  if (item) item->InitItem();
  if (up_screen) up_screen->InitUpscreen();
  co_await Wait{1.0};
  if (ui && ui->top_fade) co_await ui->top_fade->FadeOut(2, 1);
  if (ui && ui->tool && ui->tool->bottom.obj) ui->tool->bottom.obj->SetActive(true);
  ads_limiter = true;
  Run(Opening_01(), "Opening_01");
}

Seq OpeningManager::Opening_01() {
  if (bottom_fade) co_await bottom_fade->FadeIn(0.01f, 0);
  UpscreenShow("TextUp", "upscreen");
  TextShow("Opening", 0);
}

void OpeningManager::BackBtnAction() {
  // The flag goes up before the sequence starts, so a second press during the video cannot start
  // the scene move again.
  if (intro_flg != 0) return;
  intro_flg = 1;
  Run(Opening_02(), "Opening_02");
}

Seq OpeningManager::Opening_02() {
  EventMode(true);
  if (opening_movie) opening_movie->Play();
  co_await Wait{0.5};

  // Started with Run instead of awaited, so the warp sound begins while the cover is still
  // clearing.
  if (ui && ui->mid_fade) Run(ui->mid_fade->FadeOut(0.5f, 1), "mid cover out");
  audio().Play(kWarp);
  co_await Wait{3.0};

  audio().StopMusic(2.0f);
  audio().Stop(kWarp, 2.0f);
  Run(SceneMove("Stage01", ui && ui->top_fade ? ui->top_fade->FadeIn(2, 0) : Seq{}), "SceneMove");
}

void RegisterOpening(ComponentRegistry& r) {
  r.Register<OpeningManager>(std::string(OpeningManager::kTypeName));
}

}  // namespace qm
