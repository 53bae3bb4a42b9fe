// The ending's controller on the shipped Ending scene: the back button's steps and its silenced
// sound, the tap button's silenced sound and its tags, the walk's texts in their one order, the
// clear tap, the scene's own places, and which blinking outlives which sequence. Timings are the
// walkthroughs' (tests/walkthroughs/ending*.txt); here the game clock only runs sequences out.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/registrations.h"
#include "backends/headless/headless_audio.h"
#include "backends/headless/memory_prefs.h"
#include "core/screen_manager.h"
#include "core/ui_manager.h"
#include "core/ui_text.h"
#include "core/ui_toolbar.h"
#include "core/upscreen_manager.h"
#include "engine/engine.h"
#include "engine/graphics.h"
#include "engine/video_player.h"
#include "flow/ending_manager.h"
#include "loader/component_registry.h"
#include "loader/content_library.h"
#include "support/rgba_clip.h"

namespace qm {
namespace {

struct ShippedEnding {
  ComponentRegistry registry;
  HeadlessAudio audio;
  MemoryPrefs prefs;
  Engine engine{Platform{.audio = &audio, .prefs = &prefs}};
  std::unique_ptr<ContentLibrary> lib;
  EndingManager* em = nullptr;

  // `use_terminal`: the device kind seeded into the save before the scene starts (none if empty).
  explicit ShippedEnding(const std::string& use_terminal = {}) {
    if (!use_terminal.empty()) prefs.SetString("use_terminal", use_terminal);
    RegisterAllComponents(registry);
    lib = std::make_unique<ContentLibrary>(registry, QM_CONTENT_DIR, "en");
    Problems out;
    lib->Load(out);
    auto s = lib->Build(engine, "Ending", out);
    EXPECT_TRUE(s) << (out.empty() ? "" : out[0].ToString());
    if (!s) return;
    engine.AdoptScene(std::move(s));
    em = dynamic_cast<EndingManager*>(GameManager::Current());
    Seconds(6);  // the start sequence: the crossing, "Ending_01" from its first entry
    audio.TakePlayed();
  }
  void Seconds(double t) {
    for (int i = 0; i < static_cast<int>(t * 60); ++i) engine.Step(1.0 / 60);
  }
  bool Running(std::string_view label) {
    for (const auto& t : engine.scheduler().Tasks())
      if (t->label == label && !t->finished) return true;
    return false;
  }
  Object* Find(std::string_view name) { return engine.Find(name); }
  bool Shown(std::string_view name) {
    Object* o = Find(name);
    return o && o->ActiveInHierarchy();
  }
  std::string Text() const { return em->ui->text->text_labels->PlainText(); }
};

TEST(EndingStart, TheScriptedWindowStyleExceptOnTheTabletThatKeepsItsOwn) {
  struct Case {
    const char* terminal;  // "" leaves the preference unset (a smartphone)
    const char* tap_picture;
  };
  const std::vector<Case> cases = {{"", "btn_action_event"},
                                   {"smartphone", "btn_action_event"},
                                   {"and_tablet", "btn_action_event"},
                                   {"ios_tablet", "btn_action"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("use_terminal '") + c.terminal + "'");
    ShippedEnding s(c.terminal);
    ASSERT_NE(s.em, nullptr);
    EXPECT_EQ(s.prefs.GetString("ending_flg"), "true");
    EXPECT_EQ(s.em->ui->tool->action.btn_tap->Get<Sprite>()->sprite_name, c.tap_picture);
    EXPECT_EQ(s.em->screen->now_screen, 2);
    EXPECT_EQ(s.em->up_screen->now_up, "TextUp");
  }
}

TEST(EndingBackButton, StepsOnAndIsSilentInTheScriptedParts) {
  struct Case {
    int step;
    int after;            // clear_flg after the press
    const char* started;  // the sequence the press starts, or ""
    bool sound_kept;      // whether "btn_close" still plays afterwards
  };
  const std::vector<Case> cases = {
      {0, 1, "MoveGirl", false},
      {1, 2, "CloseGate", false},
      {2, 2, "", false},
      {3, 3, "", true},
      {4, 4, "", true},
      {5, 6, "HospitalEvent", true},
      {6, 7, "MoveCrossing", false},
      {7, 7, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("clear_flg " + std::to_string(c.step));
    ShippedEnding s;
    ASSERT_NE(s.em, nullptr);
    s.em->clear_flg = c.step;
    s.audio.Play("btn_close");
    s.em->BackBtnAction();
    EXPECT_EQ(s.em->clear_flg, c.after);
    EXPECT_EQ(s.audio.IsPlaying("btn_close"), c.sound_kept);
    for (const char* seq : {"MoveGirl", "CloseGate", "HospitalEvent", "MoveCrossing"})
      EXPECT_EQ(s.Running(seq), std::string(seq) == c.started) << seq;
  }
}

TEST(EndingTapButton, TheTapSoundPlaysOnlyOnTheWalk) {
  for (int step = 0; step <= 7; ++step) {
    SCOPED_TRACE("clear_flg " + std::to_string(step));
    ShippedEnding s;
    ASSERT_NE(s.em, nullptr);
    s.em->clear_flg = step;
    s.audio.Play("btn_tap");
    s.em->TapBtnAction();
    EXPECT_EQ(s.audio.IsPlaying("btn_tap"), step >= 3 && step <= 5);
  }
}

TEST(EndingTapButton, EachTagDoesItsOwnThing) {
  struct Case {
    const char* tag;
    std::vector<const char*> shown, hidden;
    const char* started;  // a sequence the tag starts, or ""
    const char* music;    // the music afterwards
  };
  const std::vector<Case> cases = {
      {"train_move", {}, {"ActionButtons"}, "TrainMove", "ending_01"},
      {"hospital_01", {"Ending_Scene_01"}, {"Ending_Scene_00"}, "", "ending_01"},
      {"hospital_02", {"Ending_Scene_00"}, {"Ending_Mouth_02"}, "", "ending_02"},
      {"hospital_03", {"Ending_Scene_00"}, {"Ending_Scene_01"}, "", "ending_01"},
      {"hospital_04", {"Ending_Scene_02"}, {"Ending_Scene_00"}, "", "ending_01"},
      {"hospital_05", {"Ending_Scene_00"}, {"Ending_Scene_02"}, "", "ending_01"},
      {"hospital_06", {"Ending_Scene_02", "Ending_Scene_00"}, {"Ending_Scene_01"}, "", "ending_01"},
      {"hospital_07", {"Ending_Mouth_02"}, {"Ending_Mouth_03"}, "", "ending_01"},
      {"hospital_08", {}, {}, "RemoveMan", "ending_01"},
      {"hospital_09", {}, {}, "HospitalFadeOut", "ending_01"},
      {"no_such_tag",
       {"Ending_Scene_00", "Ending_Mouth_02", "Ending_Mouth_03"},
       {},
       "",
       "ending_01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    ShippedEnding s;
    ASSERT_NE(s.em, nullptr);
    // The hospital's pictures as they stand when its text begins (scene 1 shown for the tag that
    // hides it).
    s.em->LocationMove("12");
    if (std::string(c.tag) == "hospital_03" || std::string(c.tag) == "hospital_06")
      s.Find("Ending_Scene_01")->SetActive(true);
    if (std::string(c.tag) == "hospital_05") s.Find("Ending_Scene_02")->SetActive(true);
    UI_Text& text = *s.em->ui->text;
    text.text_completed = false;  // the tagged entry has just begun to type
    text.text_gimmic = c.tag;
    s.em->TapBtnAction();
    for (const char* o : c.shown) EXPECT_TRUE(s.Shown(o)) << o << " should show";
    for (const char* o : c.hidden) EXPECT_FALSE(s.Find(o)->active_self()) << o << " should hide";
    for (const char* seq : {"TrainMove", "RemoveMan", "HospitalFadeOut"})
      EXPECT_EQ(s.Running(seq), std::string(seq) == c.started) << seq;
    EXPECT_EQ(s.audio.music(), c.music);
  }
}

TEST(EndingWalk, TheThreePlacesSpeakOnlyInOrderAndOnce) {
  struct Case {
    std::vector<int> walk;  // locations entered one after another from step 2
    int step;               // clear_flg afterwards
    const char* last_text;  // the start of the text the last move opened ("" for none)
  };
  const std::vector<Case> cases = {
      {{8}, 2, ""},
      {{9}, 2, ""},
      {{4}, 3, "The stalls are closing up"},
      {{4, 9}, 3, ""},
      {{4, 8}, 4, "The lantern boats"},
      {{4, 4}, 3, ""},
      {{4, 8, 4}, 4, ""},
      {{4, 8, 9}, 5, "There she is"},
      {{4, 8, 9, 8, 9, 4}, 5, ""},
      {{1, 2, 5, 8}, 2, ""},
  };
  for (const Case& c : cases) {
    ShippedEnding s;
    ASSERT_NE(s.em, nullptr);
    s.em->clear_flg = 2;
    std::string walked;
    for (int loc : c.walk) {
      walked += std::to_string(loc) + " ";
      s.em->UpscreenClose();
      s.em->LocationMove(std::to_string(loc));
      s.Seconds(3);  // the text types out
    }
    SCOPED_TRACE("walk " + walked);
    EXPECT_EQ(s.em->clear_flg, c.step);
    const std::string now_up = s.em->up_screen->now_up;
    if (*c.last_text) {
      EXPECT_EQ(now_up, "TextUp");
      EXPECT_NE(s.Text().find(c.last_text), std::string::npos) << s.Text();
    } else {
      EXPECT_EQ(now_up, "");
    }
  }
}

TEST(EndingGimmic, TheClearTapStartsTheClearSequenceOnce) {
  ShippedEnding s;
  ASSERT_NE(s.em, nullptr);
  Object* bell = s.Find("Sc00_Clear");
  ASSERT_NE(bell, nullptr);
  // The scene keeps the bell's tap area off; the hook itself still answers the name.
  EXPECT_FALSE(s.Running("StageClear"));
  s.em->Gimmic(s.Find("Sc02_Signal"), nullptr);
  EXPECT_FALSE(s.Running("StageClear"));
  s.Seconds(0.2);
  s.em->Gimmic(bell, nullptr);
  EXPECT_TRUE(s.Running("StageClear"));
}

TEST(EndingLocations, TheHospitalAndTheClosingViewComeIntoViewByNumber) {
  ShippedEnding s;
  ASSERT_NE(s.em, nullptr);
  ScreenManager& screen = *s.em->screen;
  for (int n : {12, 13}) {
    Object* place = s.Find(n == 12 ? "Sc12" : "Sc13");
    const Vec3 parked = place->local_position;
    s.em->LocationMove(std::to_string(n));
    EXPECT_EQ(screen.now_screen, n);
    EXPECT_EQ(place->local_position.x, screen.center_pos.x);
    EXPECT_EQ(screen.GetLocationName(), n == 12 ? "City Hospital" : "Quenmora");
    s.em->LocationMove("2");
    EXPECT_EQ(place->local_position.x, parked.x) << "location " << n << " parked again";
  }
}

TEST(EndingTrain, TheVideoPlaysFromItsStartWhileTheTownIsAwayAndStopsWithIt) {
  ShippedEnding s;
  ASSERT_NE(s.em, nullptr);
  // A two-second clip of one-pixel frames in the scene's video player, played a little way already
  // (the tests have no decoder for the shipped clip).
  auto clip = std::make_shared<test::RgbaClip>();
  clip->width = clip->height = 1;
  clip->length = 2;
  clip->AddFrame(0, std::vector<uint8_t>(4, 255));
  clip->AddFrame(1, std::vector<uint8_t>(4, 0));
  ASSERT_NE(s.em->ending_movie, nullptr);
  VideoPlayer& movie = *s.em->ending_movie;
  movie.SetClip(clip);
  movie.SetTime(1.5);
  s.em->ui->text->text_gimmic = "train_move";
  s.em->ui->text->text_completed = false;
  s.em->TapBtnAction();
  s.Seconds(8.0);  // the train, the cover in: the town is not away yet
  EXPECT_FALSE(movie.playing());
  EXPECT_TRUE(s.Shown("Sc02"));
  s.Seconds(1.0);
  EXPECT_TRUE(movie.playing());
  EXPECT_LT(movie.time(), 1.0) << "played from its start";
  EXPECT_TRUE(s.Shown("Ending_Movie"));
  EXPECT_FALSE(s.Shown("Sc02"));
  EXPECT_FALSE(s.Shown("Town"));
  s.Seconds(12.0);
  EXPECT_FALSE(movie.playing());
  EXPECT_EQ(movie.time(), 0);
  EXPECT_FALSE(s.Shown("Ending_Movie"));
  EXPECT_TRUE(s.Shown("Sc02"));
}

TEST(EndingBlinking, TheCrossingStopsWithTheTrainAndTheLastCrossingBlinksToTheEnd) {
  ShippedEnding s;
  ASSERT_NE(s.em, nullptr);
  s.em->clear_flg = 1;
  s.em->BackBtnAction();  // the gates close; the lamps begin to blink
  s.Seconds(5);
  EXPECT_TRUE(s.Running("CrossingLoop"));
  s.em->ui->text->text_gimmic = "train_move";
  s.em->ui->text->text_completed = false;
  s.em->TapBtnAction();
  s.Seconds(5);
  EXPECT_TRUE(s.Running("TrainLoop"));
  s.Seconds(20);
  EXPECT_FALSE(s.em->loop_flg);
  EXPECT_FALSE(s.Running("CrossingLoop"));
  EXPECT_FALSE(s.Running("TrainLoop"));
  EXPECT_FALSE(s.Shown("Ending_Train"));
  EXPECT_EQ(s.em->screen->now_screen, 2);

  s.em->clear_flg = 6;
  s.em->BackBtnAction();  // the last crossing, to the closing panels
  s.Seconds(45);
  EXPECT_EQ(s.em->screen->now_screen, 13);
  EXPECT_TRUE(s.Shown("ClosingHome"));
  EXPECT_TRUE(s.em->loop_flg2);
  EXPECT_TRUE(s.Running("CrossingLoop2"));
  EXPECT_TRUE(s.Running("TrainLoop2"));
}

}  // namespace
}  // namespace qm
