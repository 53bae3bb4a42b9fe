/*
 * Sets up the title view from the save, reveals it step by step and answers the promotion panel's
 * events. Awake picks the after-story or the blinking view and rewinds the frames; Start then
 * finds the server check and, through BootEvent, runs ShowTitle beside its own cover fade.
 * ShowTitle replays the frames and turns the tap areas on near its end, so that a half-shown
 * button takes no tap. The panel's events can lead to ShowTitle again, so it has to stand being
 * run more than once.
 */
#include "flow/title_manager.h"

#include <fmt/format.h>

#include "ads/ad_utility.h"
#include "core/ui_fade.h"
#include "core/ui_manager.h"
#include "engine/debug.h"
#include "engine/engine.h"
#include "engine/tap_area.h"
#include "engine/tween.h"
#include "flow/app_links.h"
#include "flow/server_check_view.h"
#include "loader/component_registry.h"
#include "persistence/save_keys.h"

namespace qm {

namespace {

constexpr const char* kTitleMusic = "crossing_03";
constexpr const char* kAfterStoryMusic = "ending_02";
constexpr const char* kCloseSound = "btn_close";

// With `first` true, entry 0 is shown and entry 1 hidden; with false, the reverse. A short list or
// a null entry is skipped.
void ShowPair(const std::vector<Object*>& pair, bool first) {
  if (pair.size() > 0 && pair[0]) pair[0]->SetActive(first);
  if (pair.size() > 1 && pair[1]) pair[1]->SetActive(!first);
}

// Puts a tween at the start of its forward run, stopped.
void ResetForward(Tween* t) {
  if (!t) return;
  t->PlayFromStart(true);
  t->Stop();
}

}  // namespace

// Looks at the top objects' own components and not at their children. The cast to the interface
// keeps the title independent of the ServerCheck class. The pointer is borrowed and holds as long
// as that component lives.
ServerCheckView* FindServerCheck(Engine& engine) {
  for (const auto& scene : engine.scenes()) {
    if (scene->name() != "ServerCheck") continue;
    for (const auto& top : scene->root().children())
      for (const auto& c : top->components())
        if (auto* v = dynamic_cast<ServerCheckView*>(c.get())) return v;
  }
  return nullptr;
}

void TitleManager::Bind(TitleManager& self, Binder& b) {
  GameManager::Bind(self, b);
  b.Ref("vornpackage", self.vornpackage);
  b.Ref("btn_report", self.btn_report);
  b.Ref("btn_policy", self.btn_policy);
  b.Ref("btn_start", self.btn_start);
  b.Ref("btn_select", self.btn_select);
  b.Ref("btn_omake", self.btn_omake);
  b.Ref("title_frame", self.title_frame);
  b.Ref("btn_frame_a", self.btn_frame_a);
  b.Ref("btn_frame_b", self.btn_frame_b);
  b.Ref("gate_01", self.gate_01);
  b.Ref("gate_02", self.gate_02);
  b.Ref("boy_01", self.boy_01);
  b.Ref("girl_01", self.girl_01);
  b.Ref("logo_02", self.logo_02);
  b.Ref("lamp_01", self.lamp_01);
  // Copied into the check below, so that its reports name the line this component was bound from.
  const int line = b.Line();
  b.Verify([&self, line](SceneCheck& check) {
    for (const char* m : {kTitleMusic, kAfterStoryMusic})
      if (!check.Known(NameKind::Music, m))
        check.Report(line, fmt::format("TitleManager plays the music \"{}\", which bgm lacks", m));
    if (!check.Known(NameKind::Sound, kCloseSound))
      check.Report(line, fmt::format("TitleManager plays \"{}\", which se lacks", kCloseSound));
    if (self.lamp_01.size() != 2)
      check.Report(
          line, fmt::format("lamp_01 names {} lamps; the crossing has two", self.lamp_01.size()));
    // ShowPair reads entries 0 and 1 and no others, so a third form would never be switched.
    for (const auto* gate : {&self.gate_01, &self.gate_02})
      if (gate->size() != 2)
        check.Report(line, "gate_01 and gate_02 each name two forms: raised, lowered");
  });
}

void TitleManager::Awake() {
  GameManager::Awake();
  // The device check: a tablet, or a phone (a desktop window by its shape).
  const Host* host = engine().platform().host;
  prefs().SetString(keys::kUseTerminal.name,
                    host && host->IsTablet() ? keys::kTerminalTablet : keys::kTerminalSmartphone);
  // Any value other than kTrue gives the blinking lamps; the gates and girl_01 then keep the state
  // the scene gave them.
  const bool after_story =
      prefs().GetString(keys::kEndingFlg.name, keys::kEndingFlg.def) == keys::kTrue;
  if (after_story) {
    ShowPair(gate_01, true);
    ShowPair(gate_02, true);
    if (girl_01) girl_01->SetActive(true);
  } else {
    Run(LampBlink(), "LampBlink");
  }
  // The bonus opens once the game is finished; it becomes tappable with the other buttons.
  if (btn_omake) btn_omake->SetActive(after_story);
  ResetForward(title_frame);
  ResetForward(btn_frame_a);
  ResetForward(btn_frame_b);

  // An address set beforehand wins over the file. Without a file service the address stays empty
  // and no warning is given, since no load was tried that could fill `problem`.
  if (policy_url.empty()) {
    AppLinks links;
    Problem problem;
    const Files* files = engine().platform().files;
    if (files && LoadAppLinks(files->DataFolder(), &links, &problem))
      policy_url = links.policy_url;
    else if (files)
      Warn(problem.ToString());
  }
}

Seq TitleManager::Start() {
  // Must come before BootEvent: ShowTitle takes the loading label down through this pointer and
  // skips that step when it is null.
  server_check = FindServerCheck(engine());
  BootEvent();
  if (ui && ui->top_fade) co_await ui->top_fade->FadeOut(0.01f, 1);
}

Seq TitleManager::ShowTitle() {
  if (server_check) server_check->HideLoadingLabel();
  if (prefs().GetString(keys::kEndingFlg.name, keys::kEndingFlg.def) == keys::kFalse)
    audio().PlayMusic(kTitleMusic);
  prefs().SetString(keys::kTitleEvents.name, keys::kTitleEventsTitle);
  co_await Wait{1.0};

  if (btn_policy) btn_policy->SetActive(true);
  // Each wait is tied to its tween: without a title frame the button frames start at once. For
  // example, with title_frame and btn_frame_a at 0.5 s each, the buttons turn tappable about 1 +
  // 0.5 + 0.5 = 2 s after the reveal began.
  if (title_frame) {
    title_frame->PlayFromStart(true);
    co_await Wait{title_frame->duration};
  }
  // Both button frames run together, and the wait is for btn_frame_a's duration alone.
  if (btn_frame_b) btn_frame_b->PlayFromStart(true);
  if (btn_frame_a) {
    btn_frame_a->PlayFromStart(true);
    co_await Wait{btn_frame_a->duration};
  }

  for (Object* b : {btn_start, btn_select, btn_report, btn_policy}) SetTapArea(b, true);
  // Awake decided from the save whether the bonus button is active; a hidden one keeps its tap
  // area as it was.
  if (btn_omake && btn_omake->active_self()) SetTapArea(btn_omake, true);
  if (prefs().GetString(keys::kCheckEnding.name, keys::kCheckEnding.def) != keys::kFalse)
    audio().PlayMusic(kAfterStoryMusic);
}

// The lamps run in opposite phase: a goes dark while b lights, then they swap, 2 x 0.49 = 0.98 s
// for a full cycle. loop_flg is read once per cycle, so after it is cleared the current cycle
// still runs to its end. A missing lamp is null and the other blinks alone.
Seq TitleManager::LampBlink() {
  Tween* a = lamp_01.size() > 0 ? lamp_01[0] : nullptr;
  Tween* b = lamp_01.size() > 1 ? lamp_01[1] : nullptr;
  while (loop_flg) {
    if (a) a->PlayReverse();
    if (b) b->PlayForward();
    co_await Wait{kBlinkPeriod};
    if (a) a->PlayForward();
    if (b) b->PlayReverse();
    co_await Wait{kBlinkPeriod};
  }
}

void TitleManager::SetTapArea(Object* o, bool enabled) {
  if (!o) return;
  if (auto* t = o->Get<TapArea2D>()) t->enabled = enabled;
}

// --- the promotion panel ---

void TitleManager::BootEvent() {
  if (vornpackage) vornpackage->SetActive(false);
  Run(ShowTitle(), "ShowTitle");
}

void TitleManager::VornPackageClose() {
  audio().Play(kCloseSound);
  if (vornpackage) vornpackage->SetActive(false);
  Run(ShowTitle(), "ShowTitle");
}

// On failure the reveal starts here, as there is no panel to close. On success it is left to
// VornPackageClose.
void TitleManager::OnVornPackageLoad(bool issucces, const std::string& message) {
  if (!issucces) Run(ShowTitle(), "ShowTitle");
  Debug::Log(issucces ? "true" : "false");
  Debug::Log("vornpackage------------>" + message);
}

void TitleManager::VornAdsEvent() {
  if (!AdUtility::IsAd()) BootEvent();
}

void TitleManager::BtnPolicy() {
  if (!IsHttpsAddress(policy_url)) {
    Warn(fmt::format("policy_url \"{}\" is not an https address; nothing opened", policy_url));
    return;
  }
  if (Host* host = engine().platform().host) host->OpenUrl(policy_url);
}

void RegisterTitle(ComponentRegistry& r) {
  const std::string type(TitleManager::kTypeName);
  r.Register<TitleManager>(type);
  r.Register<VornPackageView>(std::string(VornPackageView::kTypeName));
  // The panel's loader reports "true" or "false", optionally followed by ":" and its message.
  r.Method<TitleManager>(
      type, "OnVornPackageLoad",
      [](TitleManager& t, const std::string& a) {
        // "false:no data" gives false and "no data"; "false:a:b" keeps "a:b", as the first colon
        // alone splits. Without a colon, substr up to npos takes the whole text as the flag and
        // the message is empty.
        const size_t colon = a.find(':');
        t.OnVornPackageLoad(a.substr(0, colon) == "true",
                            colon == std::string::npos ? std::string() : a.substr(colon + 1));
      },
      [](const std::string& a) {
        const std::string flag = a.substr(0, a.find(':'));
        return flag == "true" || flag == "false" ? ""
                                                 : "takes \"true\" or \"false\", then :message";
      });
  auto no_arg = [](const std::string& a) { return a.empty() ? "" : "takes no argument"; };
  // The lambda copies the method pointer, because it outlives this loop's variables.
  for (auto [name, fn] : std::initializer_list<std::pair<const char*, void (TitleManager::*)()>>{
           {"VornPackageClose", &TitleManager::VornPackageClose},
           {"VornAdsEvent", &TitleManager::VornAdsEvent},
           {"BootEvent", &TitleManager::BootEvent},
           {"BtnPolicy", &TitleManager::BtnPolicy},
       })
    r.Method<TitleManager>(
        type, name, [fn](TitleManager& t, const std::string&) { (t.*fn)(); }, no_arg);
}

}  // namespace qm
