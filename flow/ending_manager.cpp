/*
 * Runs the epilogue as a chain of coroutines handed on by the player's input. Start opens the
 * first text; the back button reaches BackBtnAction, which raises clear_flg and runs the next
 * sequence; a tap reaches TapBtnAction, which acts on the tag of the text entry; a move reaches
 * LocationEvent, which steps through the walk. Several sequences end by opening the text that
 * leads on to the next. clear_flg goes up to 2 at the crossing, 3 to 5 on the walk, 6 for the
 * hospital and 7 for the last crossing, and each step tests for the one before it.
 */
#include "flow/ending_manager.h"

#include <fmt/format.h>

#include <array>
#include <string_view>

#include "core/btn_manager.h"
#include "core/item_manager.h"
#include "core/screen_manager.h"
#include "core/ui_fade.h"
#include "core/ui_manager.h"
#include "core/ui_text.h"
#include "core/ui_toolbar.h"
#include "core/upscreen_manager.h"
#include "engine/object_switches.h"
#include "engine/tween.h"
#include "engine/video_player.h"
#include "loader/component_registry.h"
#include "persistence/my_extention.h"
#include "persistence/save_keys.h"
#include "platform/audio.h"

namespace qm {

namespace {

Tween* TweenOf(Object* o, TweenKind kind) {
  if (!o) return nullptr;
  for (const auto& c : o->components())
    if (auto* t = dynamic_cast<Tween*>(c.get()); t && t->kind() == kind) return t;
  return nullptr;
}

// An object that is null or has no such tween is passed over, so a sequence keeps its timing even
// when a picture is absent.
void Play(Object* o, bool forward, TweenKind kind = TweenKind::Alpha) {
  if (Tween* t = TweenOf(o, kind)) t->Play(forward);
}

// Every alpha tween of a list played one way (braced lists cannot live in a coroutine frame
// with this compiler, so the sequences call this).
void PlayAll(const std::vector<Object*>& list, bool forward) {
  for (Object* o : list) Play(o, forward);
}

constexpr std::string_view kIosTablet = "ios_tablet";

// The texts the epilogue starts, with the entries it starts them from and the tags it reads.
struct EndingTextUse {
  std::string_view event;
  std::array<int, 4> starts;  // -1: unused
  std::array<std::string_view, 9> tags;
};
// Kept in step by hand with the code below: the starts are the entries given to TextShow and
// EndingText, such as 0, 10 and 20 in Ending_01, MoveGirl and CloseGate, and the tags are those
// TapBtnAction compares. A new entry or tag must be added here to be checked.
constexpr std::array<EndingTextUse, 3> kTexts = {{
    {"Ending_01", {0, 10, 20, -1}, {"train_move"}},
    {"Ending_02", {0, 2, 4, 6}, {}},
    {"Ending_03",
     {0, 54, 58, -1},
     {"hospital_01", "hospital_02", "hospital_03", "hospital_04", "hospital_05", "hospital_06",
      "hospital_07", "hospital_08", "hospital_09"}},
}};

constexpr std::array<std::string_view, 6> kSounds = {"walk_01",   "crossing_01", "train_02",
                                                     "btn_title", "btn_tap",     "btn_close"};
constexpr std::array<std::string_view, 3> kMusic = {"ending_01", "ending_02", "ending_stage"};

// Accepts the plain name and the one prefixed by the scene, so in a scene S the event Ending_01 is
// also found as S/Ending_01.
const TextEvent* FindEvent(const SceneCheck& check, std::string_view name) {
  const std::string scoped = check.SceneName() + "/" + std::string(name);
  for (const TextEvent& t : check.Texts())
    if (t.event_name == name || t.event_name == scoped) return &t;
  return nullptr;
}

// Goes on after a finding, so one check can report several. The entries and tags of a text that is
// itself missing are passed over, since there is nothing to look them up in.
void VerifyNames(SceneCheck& check, int line) {
  for (const EndingTextUse& use : kTexts) {
    const TextEvent* ev = FindEvent(check, use.event);
    if (!ev) {
      check.Report(
          line, fmt::format("EndingManager shows the text '{}', which does not exist", use.event));
      continue;
    }
    for (int s : use.starts)
      if (s >= 0 && !ev->Startable(s))
        check.Report(line, fmt::format("EndingManager shows '{}' from entry {}, where no text "
                                       "starts",
                                       use.event, s));
    for (std::string_view tag : use.tags) {
      if (tag.empty()) continue;
      bool found = false;
      for (const TextParameter& p : ev->parameters)
        for (const TextTag& t : p.tags) found = found || t.tag_code == tag;
      if (!found)
        check.Report(line, fmt::format("no entry of '{}' carries the tag '{}'", use.event, tag));
    }
  }
  for (std::string_view s : kSounds)
    if (!check.Known(NameKind::Sound, s))
      check.Report(line, fmt::format("EndingManager plays the sound entry '{}', which does not "
                                     "exist",
                                     s));
  for (std::string_view m : kMusic)
    if (!check.Known(NameKind::Music, m))
      check.Report(line, fmt::format("EndingManager plays the music entry '{}', which does not "
                                     "exist",
                                     m));
}

}  // namespace

EndingManager::EndingManager() = default;

void EndingManager::Bind(EndingManager& self, Binder& b) {
  GameManager::Bind(self, b);
  b.Ref("gate_01", self.gate_01);
  b.Ref("gate_02", self.gate_02);
  b.Ref("lamp_01", self.lamp_01);
  b.Ref("train", self.train);
  b.Ref("girl", self.girl);
  b.Ref("ending_movie", self.ending_movie);
  b.Ref("ending_scene", self.ending_scene);
  b.Ref("ending_scene_man_01", self.ending_scene_man_01);
  b.Ref("ending_scene_mouth_02", self.ending_scene_mouth_02);
  b.Ref("ending_scene_mouth_03", self.ending_scene_mouth_03);
  b.Ref("ending_scene_lamp_04", self.ending_scene_lamp_04);
  b.Ref("ending_scene_face_05", self.ending_scene_face_05);
  b.Ref("ending_scene_mouth_05", self.ending_scene_mouth_05);
  b.Ref("ending_scene_train", self.ending_scene_train);
  b.Ref("ending_scene_gate", self.ending_scene_gate);
  b.Ref("ending_logo", self.ending_logo);
  ClosingPanels::Bind(self.panels, b);
  b.List<ExtraLocation>("locations", self.locations, [](ExtraLocation& l, Binder& lb) {
    lb.Field("num", l.num);
    lb.Ref("obj", l.obj);
    lb.Field("name", l.name);
  });
  b.Ref("hide", self.hide);
  b.Ref("taps_off", self.taps_off);
  // Copied into the check, so that it can name the line without the binder.
  const int line = b.Line();
  b.Verify([line](SceneCheck& check) { VerifyNames(check, line); });
}

// --- hooks ---

void EndingManager::Awake() {
  GameManager::Awake();
  if (ui && ui->tool) ui->tool->TakeBarFades(top_fade, bottom_fade);
  // The top bar stays transparent through the ending: its menu and hint buttons are locked for
  // good, so that an invisible button cannot open a panel.
  if (btn) btn->top_limiter = true;
  // Added at creation because HospitalEvent and MoveCrossing later move to 12 and 13 by number.
  if (screen)
    for (const ExtraLocation& l : locations) screen->AddLocation(l.num, l.obj, l.name);
  for (Object* o : hide) Show(o, false);
  for (Object* o : taps_off) MyExtention::SetCollider(o, false);
}

Seq EndingManager::Start() {
  // 1. The after-story is unlocked; the town at its start.
  keys::Write(prefs(), keys::kEndingFlg, keys::kTrue);
  if (prefs().GetString(keys::kUseTerminal.name, keys::kUseTerminal.def) != kIosTablet)
    ChangeWindowMode(1);
  // The toolbar laid out under the safe area, its groups hidden, as at every stage's start.
  if (ui) ui->InitUI();
  if (item) item->InitItem();
  if (screen) screen->InitScreen();
  if (up_screen) up_screen->InitUpscreen();
  if (screen) Show(screen->blocker, true);
  LocationMove(std::to_string(start_location));
  co_await Wait{1.0};
  // 2.
  if (ui && ui->top_fade)
    co_await ui->top_fade->FadeOut(2, 1);
  else
    co_await Wait{2.0};
  // 3.
  if (ui && ui->tool) {
    Show(ui->tool->top.obj, false);
    Show(ui->tool->bottom.obj, false);
  }
  co_await Wait{1.0};
  // 4.
  if (ui && ui->tool) Show(ui->tool->bottom.obj, true);
  ads_limiter = true;
  if (bottom_fade) co_await bottom_fade->FadeIn(0.01f, 0);
  // 5.
  Ending_01();
}

void EndingManager::Gimmic(Object* obj3d, Object* obj2d) {
  // Read before the base call, so that the answer is the one that held when the tap came in,
  // whatever the base does to the limiter.
  const bool limited = gimmic_limiter;
  GameManager::Gimmic(obj3d, obj2d);
  if (!limited && obj3d && obj3d->name() == "Sc00_Clear") Run(StageClear(), "StageClear");
}

void EndingManager::LocationEvent(int screen_num) {
  GameManager::LocationEvent(screen_num);
  // A row matches only from the step just below its own: at clear_flg 2, location 4 raises it to 3
  // and shows entry 2, while location 8 does nothing until then. Going back to 4 afterwards
  // compares 4 with 3 and shows nothing. The locations differ, so one call matches one row at
  // most.
  for (const WalkStop& w : kWalk) {
    if (w.location != screen_num || clear_flg + 1 != w.step) continue;
    clear_flg = w.step;
    UpscreenShow("TextUp", "upscreen");
    TextShow("Ending_02", w.entry);
  }
}

void EndingManager::TapBtnAction() {
  GameManager::TapBtnAction();
  // Comes after the base call, since it cuts off the sound of this same tap.
  if (clear_flg < 3 || clear_flg > 5) audio().Stop("btn_tap");
  if (!ui || !ui->text) return;
  const std::string tag = ui->text->text_gimmic;
  auto scene = [this](size_t i) { return At(ending_scene, i); };
  if (tag == "train_move") {
    Run(TrainMove(), "TrainMove");
  } else if (tag == "hospital_01") {
    Show(scene(1), true);
    Show(scene(0), false);
  } else if (tag == "hospital_02") {
    Show(ending_scene_mouth_02, false);
    audio().PlayMusic("ending_02");
  } else if (tag == "hospital_03") {
    Show(scene(0), true);
    Show(scene(1), false);
  } else if (tag == "hospital_04") {
    Show(scene(2), true);
    Show(scene(0), false);
  } else if (tag == "hospital_05") {
    Show(scene(0), true);
    Show(scene(2), false);
  } else if (tag == "hospital_06") {
    Show(scene(2), true);
    Show(scene(1), false);
  } else if (tag == "hospital_07") {
    Show(ending_scene_mouth_03, false);
  } else if (tag == "hospital_08") {
    Run(RemoveMan(), "RemoveMan");
  } else if (tag == "hospital_09") {
    Run(HospitalFadeOut(), "HospitalFadeOut");
  }
}

void EndingManager::BackBtnAction() {
  GameManager::BackBtnAction();
  // The step is read once, so a press moves the story by one step: from 0 it raises clear_flg to 1
  // and cannot run on into the test for 1. Steps 2 to 4 start nothing here; the train and the walk
  // carry those on.
  const int c = clear_flg;
  if (c < 3 || c > 5) {
    // The scripted parts move on without the back button's sound.
    audio().Stop("btn_close");
    if (c == 1) {
      clear_flg = 2;
      Run(CloseGate(), "CloseGate");
    }
    if (c == 0) {
      clear_flg = 1;
      Run(MoveGirl(), "MoveGirl");
    }
  }
  if (c == 6) {
    clear_flg = 7;
    Run(MoveCrossing(), "MoveCrossing");
  }
  if (c == 5) {
    clear_flg = 6;
    Run(HospitalEvent(), "HospitalEvent");
  }
}

// --- helpers ---

void EndingManager::EndingText(const std::string& event, int entry) {
  UpscreenShow("TextUp", "soundoff");
  TextShow(event, entry);
}

void EndingManager::Ending_01() {
  EndingText("Ending_01", 0);
  audio().PlayMusic("ending_01");
}

void EndingManager::Ending_02() {
  EventMode(false);
  UpscreenShow("TextUp", "upscreen");
  TextShow("Ending_02", 0);
}

void EndingManager::ShowTown(bool shown) {
  if (!screen) return;
  Show(&screen->owner(), shown);
  for (const ScreenSetting& s : screen->settings) Show(s.obj, shown);
}

// Without a cover the same time is waited out, so the sequences that await this keep their pace.
Seq EndingManager::MidIn(float t) {
  if (ui && ui->mid_fade)
    co_await ui->mid_fade->FadeIn(t, 0);
  else
    co_await Wait{t};
}

Seq EndingManager::MidOut(float t) {
  if (ui && ui->mid_fade)
    co_await ui->mid_fade->FadeOut(t, 1);
  else
    co_await Wait{t};
}

void EndingManager::ReviewClose() {
  audio().Play("btn_title");
  panels.ReviewClose();
}

// --- the crossing ---

Seq EndingManager::MoveGirl() {
  // Event mode covers the timed part and is lifted just before the text opens, as the text is what
  // the player answers. CloseGate, HospitalEvent, RemoveMan and HospitalFadeOut do the same.
  EventMode(true);
  audio().Play("walk_01");
  PlayAll(girl, true);
  co_await Wait{2.0};
  EventMode(false);
  EndingText("Ending_01", 10);
}

Seq EndingManager::CloseGate() {
  EventMode(true);
  audio().Play("crossing_01");
  // The first half beat is played here, because CrossingLoop begins by putting lamp 0 out and lamp
  // 1 on. The loop then runs beside this sequence, and the gates start down 3.49 seconds after
  // this first lamp.
  Play(At(lamp_01, 0), true);
  co_await Wait{0.49};
  Run(CrossingLoop(), "CrossingLoop");
  co_await Wait{3.0};
  PlayAll(gate_01, true);
  PlayAll(gate_02, true);
  EventMode(false);
  EndingText("Ending_01", 20);
}

Seq EndingManager::CrossingLoop() {
  // The flag is read once per round of two half beats, so after it is cleared the lamps can go on
  // for up to 0.98 seconds.
  while (loop_flg) {
    Play(At(lamp_01, 0), false);
    Play(At(lamp_01, 1), true);
    co_await Wait{0.49};
    Play(At(lamp_01, 0), true);
    Play(At(lamp_01, 1), false);
    co_await Wait{0.49};
  }
}

Seq EndingManager::TrainLoop() {
  // Each round ends with the light on, so that is how the loop leaves it.
  while (loop_flg) {
    Show(At(train, 1), false);
    co_await Wait{0.1};
    Show(At(train, 1), true);
    co_await Wait{0.1};
  }
}

Seq EndingManager::TrainMove() {
  // 1.
  if (ui && ui->tool) Show(ui->tool->action.obj, false);
  audio().Play("train_02");
  co_await Wait{1.5};
  // 2.
  EventMode(true);
  Show(At(train, 0), true);
  Run(TrainLoop(), "TrainLoop");
  co_await Wait{3.0};
  // 3.
  audio().Stop("train_02", 4);
  audio().Stop("crossing_01", 4);
  co_await MidIn(4);
  // 4. The blinking stops; the video takes the town's place.
  loop_flg = false;
  // The awaited MidIn has closed the cover by now, so the change from town to video is not seen.
  ShowTown(false);
  if (ending_movie) {
    Show(&ending_movie->owner(), true);
    // Stopped first so that Play starts from the beginning of the clip, and only after its object
    // is shown.
    ending_movie->Stop();
    ending_movie->Play();
  }
  co_await Wait{1.0};
  // 5.
  Run(MidOut(0.5f), "MidOut");
  // MidOut was started but not awaited, so its half second counts within these 3 seconds of video.
  co_await Wait{3.0};
  // 6.
  co_await MidIn(2);
  // 7.
  audio().StopMusic(2);
  co_await Wait{5.0};
  // 8. Under the cover the train has gone: the gates are up, the lamps dark, and the girl has
  // run on ahead.
  if (ending_movie) {
    ending_movie->Stop();
    Show(&ending_movie->owner(), false);
  }
  Show(At(train, 0), false);
  // About eleven seconds have passed since loop_flg was cleared (1 + 3 + 2 + 5), so CrossingLoop
  // has finished its last round and cannot light a lamp again after this.
  PlayAll(lamp_01, false);
  PlayAll(gate_01, false);
  PlayAll(gate_02, false);
  PlayAll(girl, false);
  ShowTown(true);
  LocationMove("2");
  ChangeWindowMode(0);
  co_await Wait{1.0};
  // 9.
  audio().PlayMusic("ending_stage");
  // clear_flg is still 2 here, the step from which the walk's first stop at location 4 can start
  // its text.
  co_await MidOut(2);
  // 10.
  Ending_02();
}

// --- the hospital ---

Seq EndingManager::HospitalEvent() {
  EventMode(true);
  audio().StopMusic(2);
  co_await MidIn(2);
  LocationMove("12");
  ChangeWindowMode(1);
  co_await Wait{3.0};
  co_await MidOut(2);
  EventMode(false);
  EndingText("Ending_03", 0);
}

Seq EndingManager::RemoveMan() {
  EventMode(true);
  co_await Wait{1.0};
  Play(ending_scene_man_01, true);
  co_await Wait{2.0};
  EventMode(false);
  EndingText("Ending_03", 54);
}

Seq EndingManager::HospitalFadeOut() {
  EventMode(true);
  // The cover stays closed at the end: entry 58 is shown with it closed, and MoveCrossing opens it
  // again once the player goes back from that text.
  co_await MidIn(2);
  co_await Wait{2.0};
  EventMode(false);
  EndingText("Ending_03", 58);
}

// --- the last crossing ---

Seq EndingManager::MoveCrossing() {
  // 1.
  EventMode(true);
  Run(CrossingLoop2(), "CrossingLoop2");
  // Still under the cover that HospitalFadeOut left closed, the hospital picture gives way to the
  // last crossing.
  Show(At(ending_scene, 0), false);
  Show(At(ending_scene, 3), true);
  co_await Wait{2.0};
  // 2.-3.
  co_await MidOut(3);
  co_await Wait{2.0};
  // 4.
  Run(TrainLoop2(), "TrainLoop2");
  Show(At(ending_scene_train, 0), true);
  co_await Wait{0.4};
  // 5.
  Show(At(ending_scene, 4), true);
  Show(At(ending_scene, 3), false);
  co_await Wait{2.0};
  // 6.
  Show(At(ending_scene_train, 0), false);
  co_await Wait{1.0};
  // 7.
  Play(ending_scene_gate, true, TweenKind::Alpha);
  Play(ending_scene_gate, true, TweenKind::Position);
  co_await Wait{3.0};
  // 8.-9.
  Play(ending_scene_face_05, true);
  co_await Wait{2.0};
  Play(ending_scene_mouth_05, true);
  co_await Wait{2.0};
  // 10.-11.
  co_await MidIn(0.01f);
  co_await Wait{2.0};
  // 12.-13.
  Play(ending_logo, true);
  co_await Wait{4.0};
  Play(ending_logo, false);
  co_await Wait{6.0};
  // 14.
  LocationMove("13");
  Run(ResultShow(), "ResultShow");
}

Seq EndingManager::CrossingLoop2() {
  while (loop_flg2) {
    // Same beat as CrossingLoop, on the last crossing's lamps and with a flag of its own, because
    // TrainMove has cleared loop_flg long before.
    Play(At(ending_scene_lamp_04, 0), false);
    Play(At(ending_scene_lamp_04, 1), true);
    co_await Wait{0.49};
    Play(At(ending_scene_lamp_04, 0), true);
    Play(At(ending_scene_lamp_04, 1), false);
    co_await Wait{0.49};
  }
}

Seq EndingManager::TrainLoop2() {
  while (loop_flg2) {
    Show(At(ending_scene_train, 2), false);
    co_await Wait{0.1};
    Show(At(ending_scene_train, 2), true);
    co_await Wait{0.1};
  }
}

Seq EndingManager::ResultShow() {
  // Written before the first wait, so the ending is recorded even if the player leaves before the
  // buttons appear.
  keys::Write(prefs(), keys::kCheckEnding, keys::kTrue);
  Show(panels.result_obj, true);
  co_await Wait{1.0};
  co_await MidOut(2);
  Show(panels.result_thanks, true);
  co_await Wait{2.0};
  panels.ShowButtons();
}

void RegisterEnding(ComponentRegistry& r) {
  r.Register<EndingManager>(std::string(EndingManager::kTypeName));
  const auto t = EndingManager::kTypeName;
  // The names are what scene files bind, so renaming a C++ method must leave these strings alone.
  r.Method<EndingManager>(t, "ResultClose",
                          [](EndingManager& m, const std::string&) { m.ResultClose(); });
  r.Method<EndingManager>(t, "ReviewClose",
                          [](EndingManager& m, const std::string&) { m.ReviewClose(); });
  r.Method<EndingManager>(t, "ResultEnd",
                          [](EndingManager& m, const std::string&) { m.ResultEnd(); });
}

}  // namespace qm
