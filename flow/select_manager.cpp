/*
 * Shows which stages are open, cleared or locked and turns a press on a stage button into a move
 * to that stage's scene. SelectInit derives the whole display from the clear keys in the
 * preferences, so it can be run again at any time; Awake runs it once, and ChooseStage runs it
 * again if the move comes back. The button's object name carries the stage number, which is why
 * Bind verifies the names.
 */
#include "flow/select_manager.h"

#include <fmt/format.h>

#include "core/btn_manager.h"
#include "core/ui_fade.h"
#include "core/ui_manager.h"
#include "engine/graphics.h"
#include "engine/grid_layout.h"
#include "engine/tap_area.h"
#include "loader/component_registry.h"
#include "persistence/save_keys.h"

namespace qm {

namespace {

constexpr const char* kSelectMusic = "opening";
constexpr const char* kStartSound = "btn_start";
constexpr std::string_view kButtonStem = "BtnStage";

// Switches only the touch response; the object stays visible. A null object or one without a
// TapArea2D is passed over.
void SetTapArea(Object* o, bool enabled) {
  if (!o) return;
  if (auto* t = o->Get<TapArea2D>()) t->enabled = enabled;
}

// The mark lists may be shorter than the number of stages or hold nulls; such places are skipped.
void ShowAt(const std::vector<Object*>& v, size_t i, bool on) {
  if (i < v.size() && v[i]) v[i]->SetActive(on);
}

}  // namespace

void SelectManager::Bind(SelectManager& self, Binder& b) {
  GameManager::Bind(self, b);
  b.Ref("btn_home", self.btn_home);
  b.Ref("select_frame", self.select_frame);
  b.Ref("btn_stages", self.btn_stages);
  b.Ref("btn_bases", self.btn_bases);
  b.Ref("btn_num", self.btn_num);
  b.Ref("open_marks", self.open_marks);
  b.Ref("clear_marks", self.clear_marks);
  b.Ref("lock_marks", self.lock_marks);
  const int line = b.Line();
  b.Verify([&self, line](SceneCheck& check) {
    if (self.btn_stages.size() != kStages || self.btn_num.size() != kStages)
      check.Report(line, fmt::format("btn_stages and btn_num name the {} stages' buttons and "
                                     "labels ({} and {} given)",
                                     kStages, self.btn_stages.size(), self.btn_num.size()));
    for (size_t i = 0; i < self.btn_stages.size(); ++i) {
      // Index 2 must hold "BtnStage03", because BtnStage builds the scene name from the button's
      // name.
      const std::string want = fmt::format("{}{:02}", kButtonStem, i + 1);
      if (self.btn_stages[i] && self.btn_stages[i]->name() != want)
        check.Report(line, fmt::format("btn_stages[{}] is \"{}\"; stage {}'s button is \"{}\"", i,
                                       self.btn_stages[i]->name(), i + 1, want));
    }
    if (self.select_frame && !self.select_frame->Get<GridLayout>())
      check.Report(line, "select_frame has no GridLayout");
    if (!check.Known(NameKind::Music, kSelectMusic))
      check.Report(
          line, fmt::format("SelectManager plays the music \"{}\", which bgm lacks", kSelectMusic));
    if (!check.Known(NameKind::Sound, kStartSound))
      check.Report(line, fmt::format("SelectManager plays \"{}\", which se lacks", kStartSound));
  });
}

GridLayout* SelectManager::grid() const {
  return select_frame ? select_frame->Get<GridLayout>() : nullptr;
}

void SelectManager::Awake() {
  GameManager::Awake();
  SelectInit();
}

// A stage opens once the one before it has a clear key: stage 3 needs stage 2's. Only the key's
// presence counts, not its value, and numbers outside 1 to kStages are closed.
bool SelectManager::StageOpen(int n) const {
  if (n == 1) return true;
  return n > 1 && n <= kStages && prefs().HasKey(keys::ClearStage(n - 1).name);
}

void SelectManager::SelectInit() {
  for (int n = 1; n <= kStages; ++n) {
    const size_t i = static_cast<size_t>(n - 1);
    const bool open = StageOpen(n);
    const bool cleared = prefs().HasKey(keys::ClearStage(n).name);
    // Nothing is done for a locked stage here: its tap area and label colour stay as they are.
    if (open) {
      SetTapArea(i < btn_stages.size() ? btn_stages[i] : nullptr, true);
      if (i < btn_num.size() && btn_num[i]) btn_num[i]->color = Color{1, 1, 1, 1};
    }
    // Exactly one of the three conditions holds for a stage. One that has a clear key but is not
    // open shows the lock.
    ShowAt(open_marks, i, open && !cleared);
    ShowAt(clear_marks, i, open && cleared);
    ShowAt(lock_marks, i, !open);
  }
}

Seq SelectManager::Start() {
  audio().PlayMusic(kSelectMusic);
  co_await NextFrame{};
  if (GridLayout* g = grid()) {
    // Each cell gets an equal share of the grid's height, set before the layout is enabled.
    g->cell_height = g->size.y / kStages;
    g->enabled = true;
  }
  if (ui && ui->top_fade) co_await ui->top_fade->FadeOut(2, 1);
}

void SelectManager::BtnStage(Object* obj) {
  BtnStage(obj ? std::string_view(obj->name()) : std::string_view());
}

void SelectManager::BtnStage(std::string_view button_name) {
  if (btn && btn->system_limiter) return;
  audio().Play(kStartSound);
  std::string scene(button_name);
  // "BtnStage03" loses the stem, leaving "03", and becomes "Stage03". A name without the stem is
  // kept whole behind "Stage".
  if (const size_t at = scene.find(kButtonStem); at != std::string::npos)
    scene.erase(at, kButtonStem.size());
  scene = "Stage" + scene;
  Run(ChooseStage(std::move(scene)), "SceneMove");
  // The buttons stop responding while the move is under way; ChooseStage gives them back if it
  // fails.
  SetTapArea(btn_home, false);
  for (Object* b : btn_stages) SetTapArea(b, false);
}

// The name is taken by value because the coroutine outlives the BtnStage call that built it.
Seq SelectManager::ChooseStage(std::string scene) {
  Seq fade = ui && ui->top_fade ? ui->top_fade->FadeIn(2, 0) : Seq{};
  co_await SceneMove(scene, std::move(fade));
  // Still here: the stage's scene could not be loaded and SceneMove gave the select back (the
  // cover out, the limiters released). The choice is given back too.
  SelectInit();
  // SelectInit handles only the stage buttons, so the home button is restored separately.
  SetTapArea(btn_home, true);
}

void RegisterSelect(ComponentRegistry& r) {
  const std::string type(SelectManager::kTypeName);
  r.Register<SelectManager>(type);
  // The button's own object name is the argument: `- SelectManager.BtnStage: BtnStage03`.
  r.Method<SelectManager>(
      type, "BtnStage",
      [](SelectManager& s, const std::string& name) { s.BtnStage(std::string_view(name)); },
      [](const std::string& a) -> std::string {
        // 8 is the length of "BtnStage": the bare stem is refused and "BtnStage03" accepted. What
        // follows the stem is not checked.
        return a.rfind("BtnStage", 0) == 0 && a.size() > 8 ? ""
                                                           : "needs the stage button's name "
                                                             "(BtnStage01 ...)";
      });
}

}  // namespace qm
