#include "core/game_manager.h"

#include <fmt/format.h>

#include <cctype>

#include "ads/ad_banner.h"
#include "ads/ad_utility.h"
#include "ads/video_ads.h"
#include "core/btn_manager.h"
#include "core/gimmic_table.h"
#include "core/item_manager.h"
#include "core/screen_manager.h"
#include "core/ui_fade.h"
#include "core/ui_hint.h"
#include "core/ui_manager.h"
#include "core/ui_panels.h"
#include "core/ui_text.h"
#include "core/ui_toolbar.h"
#include "core/upscreen_manager.h"
#include "engine/debug.h"
#include "engine/sprite_switcher.h"
#include "engine/tap_area.h"
#include "engine/tween.h"
#include "net/hint_text_dl.h"
#include "persistence/save_keys.h"

namespace qm {

namespace {
GameManager* g_current = nullptr;

// The pole of location 6 rests at this height; the back button puts it back when it is elsewhere.
constexpr float kPoleRestY = 4.35f;

void ShowPair(const std::vector<Object*>& pair, bool open) {
  if (pair.size() > 0 && pair[0]) pair[0]->SetActive(open);
  if (pair.size() > 1 && pair[1]) pair[1]->SetActive(!open);
}

// One hint file name as the list HintTextDL reads (a braced list cannot live in a coroutine frame
// with this compiler).
std::vector<std::string> Files1(const char* name) {
  return std::vector<std::string>(1, name);
}

}  // namespace

GameManager* GameManager::Current() {
  return g_current;
}

GameManager::GameManager() {
  // What the town's shared rows run besides their own steps.
  DeclareOp("Sc10_Switch", [this](int on) { Sc10_Switch(on != 0, true); });
  DeclareOp("Sc06_Move_Pole",
            [this](int reset) { Run(Sc06_Move_Pole(reset != 0), "Sc06_Move_Pole"); });
}

GameManager::~GameManager() {
  if (g_current == this) g_current = nullptr;
}

void GameManager::Bind(GameManager& self, Binder& b) {
  b.Ref("main_camera", self.main_camera);
  b.Ref("ui_camera", self.ui_camera);
  b.Ref("up_camera", self.up_camera);
  b.Ref("ui", self.ui);
  b.Ref("btn", self.btn);
  b.Ref("screen", self.screen);
  b.Ref("up_screen", self.up_screen);
  b.Ref("item", self.item);
  b.Field("stage_text", self.stage_text);
  b.Field("start_location", self.start_location);
  // What a scene does not write takes the standard pieces' names: the cameras, the user
  // interface, the town and its close-ups, the inventory on the controller's own object, and the
  // shared texts with every text of this scene ("Stage01/Intro" is "Intro" here).
  b.Verify([&self](SceneCheck& check) { self.TakeStandardReferences(check); });
}

void GameManager::TakeStandardReferences(SceneCheck& check) {
  auto obj = [&](Object*& v, std::string_view path) {
    if (!v) v = check.Find(path);
  };
  obj(main_camera, "Main Camera");
  obj(ui_camera, "UI Camera");
  obj(up_camera, "Upscreen/Up Camera");
  auto comp = [&](auto*& v, std::string_view path) {
    using T = std::remove_pointer_t<std::remove_reference_t<decltype(v)>>;
    if (v) return;
    if (Object* o = check.Find(path)) v = o->template Get<T>();
  };
  comp(ui, "UI");
  comp(btn, "BtnManager");
  comp(screen, "Town");
  comp(up_screen, "Upscreen");
  if (!item) item = owner().Get<ItemManager>();
  if (stage_text.empty()) {
    const std::string scope = check.SceneName() + "/";
    for (const TextEvent& t : check.Texts()) {
      const bool shared = t.event_name == "Common_01" || t.event_name == "Common_02";
      if (!shared && t.event_name.rfind(scope, 0) != 0) continue;
      TextEvent copy = t;
      if (!shared) copy.event_name.erase(0, scope.size());
      stage_text.push_back(std::move(copy));
    }
  }
}

std::string GameManager::Describe() const {
  return fmt::format("stage={} text_pointer={} intro={} clear={}{}{}", stage_num, text_pointer,
                     intro_flg, clear_flg, event_mode_ ? " event-mode" : "",
                     gimmic_limiter ? " limiter" : "");
}

Audio& GameManager::audio() const {
  return *engine().platform().audio;
}
PreferenceStore& GameManager::prefs() const {
  return *engine().platform().prefs;
}

SequenceHandle GameManager::Run(Seq seq, std::string label) {
  return owner().StartSequence(std::move(seq), std::move(label));
}

int GameManager::StageNumberOf(std::string_view scene_name) {
  if (scene_name.find("Stage") == std::string_view::npos || scene_name.size() <= 5) return -1;
  int n = 0;
  bool any = false;
  for (char c : scene_name.substr(5)) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    n = n * 10 + (c - '0');
    any = true;
  }
  return any ? n : -1;
}

// --- creation and start ---

void GameManager::DeclareOp(std::string name, std::function<void(int)> op) {
  ops_[std::move(name)] = std::move(op);
}

bool GameManager::HasOp(std::string_view name) const {
  return ops_.find(name) != ops_.end();
}

bool GameManager::RunOp(std::string_view name, int arg) {
  auto it = ops_.find(name);
  if (it == ops_.end()) {
    Warn(fmt::format("no operation '{}'", name));
    return false;
  }
  try {
    it->second(arg);
  } catch (const std::exception& e) {
    Warn(fmt::format("operation '{}' failed: {}", name, e.what()));
    return false;
  }
  return true;
}

bool GameManager::Selected(std::string_view item_name) const {
  return item && !item_name.empty() && item->item_state.find(item_name) != std::string::npos;
}

void GameManager::Warn(std::string_view what) const {
  Debug::LogWarningFormat("{} in scene '{}': {}", TypeName(),
                          owner().scene() ? owner().scene()->name() : std::string(), what);
}

namespace {
void CollectTables(Object& o, GimmicTable*& common, GimmicTable*& own, const Object& self) {
  if (auto* t = o.Get<GimmicTable>()) {
    if (t->common && !common) common = t;
    if (!t->common && &o == &self && !own) own = t;
  }
  for (const auto& ch : o.children()) CollectTables(*ch, common, own, self);
}
}  // namespace

void GameManager::Awake() {
  g_current = this;
  if (Scene* sc = owner().scene())
    for (const auto& top : sc->root().children())
      CollectTables(*top, common_table_, stage_table_, owner());
  stage_num = StageNumberOf(engine().ActiveSceneName());
  if (owner().scene()) stage_num = StageNumberOf(owner().scene()->name());
  if (ui) ui->SetBlackScreen();
  // The video wrapper starts with the ad SDK in the start-up scene; a scene run on its own starts
  // it here, so that the first offer finds a video loaded.
  if (engine().platform().ad_mediation) VideoAds::Instance(engine());
}

Seq GameManager::Start() {
  return BaseStart();
}

Seq GameManager::BaseStart() {
  if (ui) ui->InitUI();
  if (item) item->InitItem();
  if (screen) screen->InitScreen();
  if (up_screen) up_screen->InitUpscreen();
  if (screen && screen->blocker) screen->blocker->SetActive(true);
  LocationMove(std::to_string(start_location));
  co_await Wait{1.0};
  if (ui && ui->text_dl) {
    HintTextDL& dl = *ui->text_dl;
    co_await dl.Init(stage_num, Files1("hint01"));
    hint_dl = dl.GetData("hint");
    co_await dl.Init(stage_num, Files1("answer"));
    answer_dl = dl.GetData("answer");
    co_await dl.Init(stage_num, Files1("hint02"));
    hint2_dl = dl.GetData("hint");
  } else {
    hint_dl = answer_dl = hint2_dl = "None";
  }
  if (ui && ui->hint) ui->hint->SetHintText(hint_dl, answer_dl, hint2_dl);
}

// --- taps ---

void GameManager::Update() {
  const Pointer& p = engine().pointer();
  if (p.down_this_frame) {
    if (Object* o2 = engine().HitTest2D(p.position)) {
      Gimmic(nullptr, o2);
    } else if (Object* o3 = engine().Raycast3D(p.position)) {
      Gimmic(o3, nullptr);
    }
  }
  if (stage_num != -1) StageUpdate();
}

void GameManager::Gimmic(Object* obj3d, Object* /*obj2d*/) {
  if (gimmic_limiter) return;
  if (!obj3d) return;
  const std::string name = obj3d->name();
  if (up_screen && up_screen->HasUpscreen(name)) UpscreenShow(name, "upscreen");
  CommonGimmic(name);
  Run(GimmicLimiter(), "GimmicLimiter");
}

Seq GameManager::GimmicLimiter() {
  gimmic_limiter = true;
  co_await Wait{0.05};
  gimmic_limiter = false;
}

void GameManager::CommonGimmic(const std::string& n) {
  if (common_table_) common_table_->Tap(*this, n);
}

// --- shared toggles (rows of the town's table) ---

void GameManager::SharedToggle(std::string_view name, bool open, bool sound) {
  if (!common_table_ || !common_table_->SetToggle(*this, name, open, sound))
    Warn(fmt::format("the town's table has no toggle '{}'", name));
}

void GameManager::Sc00_Drawer_Open(bool open, bool sound) {
  SharedToggle("Sc00_Drawer_Open", open, sound);
}
void GameManager::Sc02_Post_Open(bool open, bool sound) {
  SharedToggle("Sc02_Post_Open", open, sound);
}
void GameManager::Sc03_Hat_Open(bool open, bool sound) {
  SharedToggle("Sc03_Hat_Open", open, sound);
}
void GameManager::Sc04_Box_Open(bool open, bool sound) {
  SharedToggle("Sc04_Box_Open", open, sound);
}
void GameManager::Sc09_Garbage_Open(bool open, bool sound) {
  SharedToggle("Sc09_Garbage_Open", open, sound);
}

void GameManager::Sc10_Switch(bool toggle, bool sound) {
  if (sound) audio().Play("switch_01");
  const bool on = toggle, off = !toggle;
  if (up_screen) {
    ShowPair(up_screen->sc10_change_switch_01, on);
    ShowPair(up_screen->sc10_change_switch_02, on);
    if (up_screen->sc10_switch_01) up_screen->sc10_switch_01->SetActive(on);
    if (up_screen->sc10_switch_02) up_screen->sc10_switch_02->SetActive(off);
    if (up_screen->sc10_desk_02) up_screen->sc10_desk_02->ChangeNum(off ? 1 : 0);
  }
  if (screen) {
    if (screen->sc10_dark) screen->sc10_dark->SetActive(off);
    if (screen->sc10_wall) screen->sc10_wall->SetActive(on);
  }
}

Seq GameManager::Sc06_Move_Pole(bool reset) {
  if (!up_screen || !up_screen->sc06_pole || up_screen->sc06_pole_move.size() < 3) co_return;
  Tween& pole = *up_screen->sc06_pole;
  Object& pole_obj = pole.owner();
  const auto& pos = up_screen->sc06_pole_move;
  auto& arrow = up_screen->sc06_arrow;
  auto show_arrow = [&](size_t i, bool on) {
    if (arrow.size() > i && arrow[i]) arrow[i]->SetActive(on);
  };
  if (reset) {
    pole_obj.local_position = pos[0];
    show_arrow(0, true);
    show_arrow(1, false);
    co_await NextFrame{};
    co_return;
  }
  EventMode(true);
  show_arrow(0, false);
  show_arrow(1, false);
  const Vec3 p = pole_obj.local_position;
  pole.SetFrom(p);
  pole.SetTo(p.y > 0 ? pos[1] : p.y == 0 ? pos[2] : pos[0]);
  audio().Play("ludder_01");
  pole.PlayFromStart(true);
  co_await Wait{1.0};
  EventMode(false);
  if (p.y == 0)
    show_arrow(1, true);
  else
    show_arrow(0, true);
}

// --- message-window hooks ---

void GameManager::TapBtnAction() {
  if (!ui || !ui->text) return;
  UI_Text& t = *ui->text;
  if (t.text_completed) t.text_gimmic.clear();
  if (t.text_gimmic == "text_only")
    UpscreenChange("TextUp", "upscreen");
  else if (t.text_gimmic == "item_block" && item)
    item->ItemBtnActive(false);
}

void GameManager::BackBtnAction() {
  if (ui && ui->text && ui->text->text_completed) CommonText(up_screen ? up_screen->now_up : "");
  // The shared containers close silently (the town's toggles); the pole goes back to rest.
  if (common_table_) common_table_->Back(*this);
  if (up_screen && up_screen->sc06_pole &&
      up_screen->sc06_pole->owner().local_position.y != kPoleRestY)
    Run(Sc06_Move_Pole(true), "Sc06_Move_Pole");
}

// --- scene taps and event mode ---

void GameManager::ScreenActive(bool enable) {
  // While a close-up is in view the location blocker stays up, so that a tap beside the
  // close-up's own things does not reach the town behind it; UpscreenClose lowers it with the
  // last close-up.
  const bool closeup_open = up_screen && !up_screen->now_up.empty();
  if (screen && screen->blocker) screen->blocker->SetActive(!enable || closeup_open);
  if (up_screen && up_screen->blocker) up_screen->blocker->SetActive(!enable);
}

void GameManager::EventMode(bool enabled) {
  event_mode_ = enabled;
  if (!ads_limiter) SetBanner(!enabled);
  if (ui && ui->tool) {
    if (ui->tool->top.obj) ui->tool->top.obj->SetActive(!enabled);
    if (ui->tool->bottom.obj) ui->tool->bottom.obj->SetActive(!enabled);
  }
  ScreenActive(!enabled);
}

void GameManager::AdsBanner(bool /*show*/) {
  SetBanner(true);
}

void GameManager::SetBanner(bool show) {
  banner_wanted_ = show;
  if (show)
    AdBanner::Show(engine());
  else
    AdBanner::Hide(engine());
}

// --- clear ---

Seq GameManager::StageClear() {
  audio().StopMusic(1.0f);
  UpscreenClose();
  ScreenActive(false);
  if (ui && ui->tool && ui->tool->bottom.obj) ui->tool->bottom.obj->SetActive(false);
  SetBanner(false);
  UI_Clear* clear = ui ? ui->clear : nullptr;
  if (clear) {
    clear->owner().StartSequence(clear->ServerSend(), "UI_Clear.ServerSend");
    clear->StageSave();
  }
  ads_limiter = false;
  if (clear) co_await clear->ClearShow(0);
}

Seq GameManager::ShowJoint() {
  if (prefs().GetInt(keys::kClearMode.name, keys::kClearMode.def) == 0 && ui && ui->clear)
    co_await ui->clear->ClearHide_A(-1);
  if (btn) btn->system_limiter = false;
  if (ui && ui->joint && ui->joint->obj) ui->joint->obj->SetActive(true);
  if (!ads_limiter) AdsBanner(true);
}

// --- leaving the scene ---

Seq GameManager::SceneMove(std::string key, Seq fade) {
  const BtnManager::Locks before = btn ? btn->LockForSceneChange() : BtnManager::Locks{};
  const double fade_start = engine().time();
  if (fade.Valid()) co_await fade;
  const double fade_time = engine().time() - fade_start;

  const SceneLoad load = LoadByKey(key);
  if (!load.requested()) {
    Debug::LogWarning("scene key \"" + key + "\" leads nowhere; the buttons stay locked");
    co_return;
  }
  // A load that works replaces this scene (and ends this sequence) at the end of the frame. (The
  // condition takes `load` by reference: this compiler destroys a co_await temporary's captured
  // copies twice.)
  co_await Until{[&load] { return !load.pending(); }};
  if (!load.failed()) co_return;

  // The scene could not be loaded: the player gets this one back rather than a black screen.
  Debug::LogErrorFormat("scene \"{}\" cannot be loaded ({}); {} goes on", load.scene(),
                        load.error(), engine().ActiveSceneName());
  if (fade_time > 0 && ui && ui->top_fade) co_await ui->top_fade->FadeOut(fade_time, 1);
  if (btn) btn->Unlock(before);
}

SceneLoad GameManager::LoadByKey(const std::string& key) {
  if (key.find("Stage") != std::string::npos) return engine().LoadScene(key);
  if (key == "Start") return engine().LoadScene("Opening");
  if (key == "Title") return engine().LoadScene("Title");
  if (key == "Select") return engine().LoadScene("Select");
  if (key == "Result") return engine().LoadScene("Result");
  if (key == "Ending") return engine().LoadScene("Ending");
  if (key == "Omake") return engine().LoadScene("Mini");
  if (key == "Retry") return Next_Retry("retry");
  if (key == "Next") {
    if (stage_num == 8) return engine().LoadScene("Result");
    SceneLoad load = Next_Retry("next");
    InterstitialCall();
    return load;
  }
  return {};
}

SceneLoad GameManager::Next_Retry(const std::string& mode) {
  int n;
  if (mode == "next")
    n = stage_num + 1;
  else if (mode == "retry")
    n = stage_num;
  else
    return engine().LoadScene("Stage00");
  return engine().LoadScene(fmt::format("Stage{}{}", (n / 10) % 10, n % 10));
}

void GameManager::InterstitialCall() {
  VideoAds* videos = engine().platform().ad_mediation ? &VideoAds::Instance(engine()) : nullptr;
  if (!videos || !videos->isAvailable_Interstitial()) {
    Debug::Log("インタースティシャル動画在庫なし");
    return;
  }
  videos->InterstitialShow();
  // Heard once, then taken off; the controller may be gone by then (the next scene is loading
  // behind the video), so the handler holds nothing of it.
  auto token = std::make_shared<VideoAds::InterstitialEvent::Token>(0);
  *token = videos->onInterstitialHandler.Subscribe(
      [token](VideoAds& sender, VideoAds::INTERSTITIAL_RESULT r) {
        sender.onInterstitialHandler.Unsubscribe(*token);
        Debug::Log(fmt::format("INTERSTITIAL_RESULT === {}", VideoAds::Name(r)));
        Debug::Log(r == VideoAds::INTERSTITIAL_RESULT::FAILED ? "Interstitial動画再生できません。"
                                                              : "Interstitial動画再生 Close。");
      });
}

void GameManager::OnAppPause(bool paused) {
  // Whether an app pause paused the audio and no return has resumed it yet. App-wide, like the
  // audio service: a scene that changes during the pause resumes what its predecessor paused.
  static bool audio_paused_by_app = false;
  if (paused) {
    audio_paused_by_app = AdUtility::IsAd();
    if (audio_paused_by_app) audio().PauseAll();
  } else if (audio_paused_by_app) {
    audio().ResumeAll();
    audio_paused_by_app = false;
  }
}

}  // namespace qm
