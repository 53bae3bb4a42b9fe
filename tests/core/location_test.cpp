// Locations, the town map, the move buttons and the close-up stack.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/location_components.h"
#include "core/town_map.h"
#include "loader/content_library.h"
#include "tests/core/town_fixture.h"

namespace qm {
namespace {

using test::TownFixture;
using Strings = std::vector<std::string>;

// --- the town map ---

struct MapCase {
  // The table also starts from 11 and -1, which have no way out: both must give the same empty
  // move as a direction that a known location lacks.
  int from;
  const char* dir;
  // The number is the target and the flag says whether the move is faded: 0 "center" is {1, true},
  // while 1 "left" is {2, false} and happens at once. A value-initialised MapMove means no move.
  MapMove expect;
};

// Ways are not symmetric, so each direction needs its own row: 3 "center" leads to 2, but no row
// leads back to 3. The same holds for 0, 7, 10 and 11, which no row here reaches.
TEST(LocationMap, EveryMoveOfTheMap) {
  const MapCase cases[] = {
      {0, "center", {1, true}},
      {0, "left", {}},
      {0, "right", {}},
      {1, "left", {2, false}},
      {1, "right", {4, false}},
      {1, "center", {}},
      {2, "right", {1, false}},
      {2, "left", {}},
      {3, "center", {2, true}},
      {4, "left", {1, false}},
      {4, "right", {5, false}},
      {5, "left", {4, false}},
      {5, "right", {8, false}},
      {6, "center", {4, true}},
      {7, "center", {6, true}},
      {8, "left", {5, false}},
      {8, "right", {9, true}},
      {9, "left", {8, true}},
      {9, "right", {}},
      {10, "center", {5, true}},
      {11, "center", {}},
      {-1, "left", {}},
      {1, "up", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MapTarget(c.from, c.dir), c.expect) << "from " << c.from << " " << c.dir;
}

struct ButtonCase {
  int location;
  // Besides real stages the table passes -1, which opens the stage-dependent ways just as a late
  // stage does.
  int stage;
  MoveButtonSet expect;
};

// The stage matters at two locations. At 4 the right button appears from stage 3, at 8 from stage
// 8. Stage -1 opens both but stage 0 opens neither, so a plain "stage at least 3" test would get
// the -1 rows wrong.
TEST(LocationMap, MoveButtonsPerLocationAndStage) {
  // The flags stand in the order left, right, center, so LR is {true, true, false}. Whole sets are
  // compared, which makes a surplus button fail as surely as a missing one.
  constexpr MoveButtonSet L{true, false, false}, R{false, true, false}, C{false, false, true},
      LR{true, true, false}, none{};
  const ButtonCase cases[] = {
      {0, 1, C},  {1, 1, LR},    {2, 1, R},      {3, 5, C},     {5, 4, LR},    {6, 5, C},
      {7, 5, C},  {9, 8, L},     {10, 6, C},     {4, 1, L},     {4, 2, L},     {4, 3, LR},
      {4, 8, LR}, {4, -1, LR},   {4, 0, L},      {8, 7, L},     {8, 8, LR},    {8, -1, LR},
      {8, 0, L},  {11, 8, none}, {12, -1, none}, {13, 8, none}, {-1, 1, none},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MoveButtons(c.location, c.stage), c.expect)
        << "location " << c.location << " stage " << c.stage;
}

// --- the location manager ---

TEST(LocationScreen, MovesSwapTheLocationInViewWithTheNewOne) {
  TownFixture f;
  // All three positions are read before the first move, because ScreenMove rewrites local_position
  // and the parking places could not be told afterwards.
  const Vec3 center = f.locations[0]->local_position;
  const Vec3 park2 = f.locations[2]->local_position;
  const Vec3 park5 = f.locations[5]->local_position;

  f.screen->ScreenMove(2);
  EXPECT_EQ(f.screen->now_screen, 2);
  EXPECT_EQ(f.screen->prev_screen, 0);
  EXPECT_EQ(f.locations[2]->local_position, center);
  EXPECT_EQ(f.locations[0]->local_position, park2);

  // Location 2 takes the place that 5 has just left, not the one it came from, since 0 is parked
  // there. Parking places therefore change hands with each move and do not belong to a location.
  f.screen->ScreenMove(5);
  EXPECT_EQ(f.screen->prev_screen, 2);
  EXPECT_EQ(f.locations[5]->local_position, center);
  EXPECT_EQ(f.locations[2]->local_position, park5);
  EXPECT_EQ(f.locations[0]->local_position, park2) << "a parked location stays parked";

  // Moving to the location already in view must leave both positions alone; a swap with location 2
  // here would throw 5 out of view.
  f.screen->ScreenMove(5);
  EXPECT_EQ(f.locations[5]->local_position, center);
  EXPECT_EQ(f.locations[2]->local_position, park5);
  EXPECT_EQ(f.screen->GetLocationName(), "Place 5");
}

TEST(LocationScreen, ALocationWithNoObjectKeepsTheViewAndComesBackCleanly) {
  TownFixture f;
  const Vec3 center = f.locations[0]->local_position;
  f.screen->ScreenMove(3);
  f.screen->ScreenMove(12);  // no such location in a stage scene
  // The number is taken over even though no object answers to it, so now_screen and the location
  // really in view can differ.
  EXPECT_EQ(f.screen->now_screen, 12);
  EXPECT_EQ(f.screen->GetLocationName(), "");
  EXPECT_EQ(f.locations[3]->local_position, center);

  const Vec3 park4 = f.locations[4]->local_position;
  // Location 3 is still in the middle although now_screen says 12. The swap has to use the
  // location actually in view; going by the previous number would leave 3 and 4 on top of each
  // other.
  f.screen->ScreenMove(4);
  EXPECT_EQ(f.locations[4]->local_position, center);
  EXPECT_EQ(f.locations[3]->local_position, park4) << "only one location in view";
}

// --- moves of the controller ---

TEST(LocationMove, InstantMovePlaysTheMoveSoundAndRefreshesTheToolbar) {
  TownFixture f;
  f.gm->LocationMove("1");
  // Taking the sounds also empties the record, so the check after the next move sees that move's
  // sound alone.
  EXPECT_TRUE(f.audio.TakePlayed().empty()) << "a move by number is silent";

  // The map gives {2, false} for left from 1, an instant move, so sound, label, buttons and event
  // can be checked without running a frame.
  f.gm->LocationMove("left");
  EXPECT_EQ(f.screen->now_screen, 2);
  EXPECT_EQ(f.audio.TakePlayed(), Strings{"btn_move"});
  EXPECT_EQ(f.tool->top.location_label->text, "Place 2");
  EXPECT_FALSE(TownFixture::Shown(f.tool->move.btn_left));
  EXPECT_TRUE(TownFixture::Shown(f.tool->move.btn_right));
  // Each refresh adds the number of the location in view, and the silent move by number counts
  // too. The extra parentheses keep the macro from splitting the list at its comma.
  EXPECT_EQ(f.gm->events, (std::vector<int>{1, 2}));

  // A second move while the sound still plays plays it again.
  f.gm->LocationMove("right");
  EXPECT_EQ(f.screen->now_screen, 1);
  EXPECT_EQ(f.audio.TakePlayed(), Strings{"btn_move"});
}

TEST(LocationMove, ADirectionTheMapLacksMovesNowhereButStillRefreshes) {
  TownFixture f;
  f.gm->LocationMove("1");
  // After the first move the label already reads "Place 1", so it is spoiled on purpose: only a
  // real refresh can bring the right text back.
  f.tool->top.location_label->text = "stale";
  f.gm->LocationMove("center");
  EXPECT_EQ(f.screen->now_screen, 1);
  EXPECT_TRUE(f.audio.TakePlayed().empty());
  EXPECT_EQ(f.tool->top.location_label->text, "Place 1");
  // The second 1 comes from the refused move, which refreshes for the location it stayed at.
  EXPECT_EQ(f.gm->events, (std::vector<int>{1, 1}));
}

// A number needs no way on the map, so it can reach 12, which no row of the map table leads to.
// With no buttons defined there, all three must be hidden and the event still has to come.
TEST(LocationMove, ByNumberBeyondTheMapShowsNoMoveButton) {
  TownFixture f("Stage08", 14);
  f.gm->LocationMove("12");
  EXPECT_EQ(f.screen->now_screen, 12);
  EXPECT_TRUE(f.audio.TakePlayed().empty());
  EXPECT_FALSE(TownFixture::Shown(f.tool->move.btn_left));
  EXPECT_FALSE(TownFixture::Shown(f.tool->move.btn_right));
  EXPECT_FALSE(TownFixture::Shown(f.tool->move.btn_center));
  EXPECT_EQ(f.gm->events, std::vector<int>{12});
}

TEST(LocationMove, TextThatIsNoNumberMovesNothing) {
  TownFixture f;
  f.gm->LocationMove("3");
  f.gm->LocationMove("up");
  // The text starts with a digit, so a parser that stops at the first bad character would move to
  // 4. The whole text has to be a number.
  f.gm->LocationMove("4x");
  EXPECT_EQ(f.screen->now_screen, 3);
}

TEST(LocationMove, StageDecidesTheRightButtonAtLocation4) {
  // Only the first element spells out std::pair; the list's type is deduced from it and the other
  // braces convert to that type.
  for (auto [scene, right] : {std::pair{"Stage02", false}, {"Stage03", true}, {"Title", true}}) {
    // The stage follows from the scene name, hence a new fixture for each case. "Title" has no
    // stage number and gets the right button, like the row for stage -1 at location 4.
    TownFixture f(scene);
    f.gm->LocationMove("4");
    EXPECT_TRUE(TownFixture::Shown(f.tool->move.btn_left)) << scene;
    EXPECT_EQ(TownFixture::Shown(f.tool->move.btn_right), right) << scene;
  }
}

// A faded move refreshes twice. The first refresh comes at once with the old location, the swap
// then happens unseen behind the opaque cover, and the second refresh waits until the cover is
// gone. An event that starts earlier would run while the player still sees black.
TEST(LocationFade, FadedMoveRefreshesForTheOldLocationAtOnceAndTheNewOneAfterTheFade) {
  TownFixture f;
  f.gm->LocationMove("0");
  // The opening move to 0 has already logged an event, which would otherwise be mistaken for the
  // first refresh of the faded move.
  f.gm->events.clear();
  f.audio.TakePlayed();

  f.gm->LocationMove("center");  // 0 -> 1, faded
  EXPECT_EQ(f.gm->events, std::vector<int>{0});
  EXPECT_EQ(f.tool->top.location_label->text, "Place 0");
  EXPECT_TRUE(TownFixture::Shown(f.tool->move.btn_center));
  EXPECT_EQ(f.screen->now_screen, 0);

  f.Frames(2);
  EXPECT_FALSE(TownFixture::Shown(f.tool->top.obj)) << "bars hidden during the fade";
  EXPECT_FALSE(TownFixture::Shown(f.tool->bottom.obj));
  Strings played = f.audio.TakePlayed();
  // An assertion that stops the test, because front() on an empty vector is undefined.
  ASSERT_FALSE(played.empty());
  EXPECT_EQ(played.front(), "btn_move");

  f.Seconds(0.5);  // the cover is still coming up
  EXPECT_EQ(f.screen->now_screen, 0);
  f.Seconds(0.2);  // behind the opaque cover
  // The location has changed but the label and events below have not: swap and refresh are
  // separate steps, and code that reads the toolbar during the fade still sees the old place.
  EXPECT_EQ(f.screen->now_screen, 1);
  EXPECT_EQ(f.gm->events, std::vector<int>{0}) << "no event before the cover is gone";
  EXPECT_EQ(f.tool->top.location_label->text, "Place 0");

  f.Seconds(1.0);  // 0.5 s behind the cover, then 0.6 s of fade-out
  EXPECT_EQ(f.gm->events, (std::vector<int>{0, 1}));
  EXPECT_EQ(f.tool->top.location_label->text, "Place 1");
  EXPECT_TRUE(TownFixture::Shown(f.tool->top.obj));
  EXPECT_TRUE(TownFixture::Shown(f.tool->bottom.obj));
  EXPECT_TRUE(TownFixture::Shown(f.tool->move.btn_left));
  EXPECT_TRUE(TownFixture::Shown(f.tool->move.btn_right));
  EXPECT_FALSE(TownFixture::Shown(f.tool->move.btn_center));
  EXPECT_FLOAT_EQ(f.ui->top_fade->widget().alpha, 0);
}

TEST(LocationFade, EventFollowsTheTimeline) {
  TownFixture f;
  // Running the fade directly skips LocationMove and with it the refresh for the old location, so
  // the event list stays empty until the end.
  f.gm->Run(f.gm->LocationFade(3, 1.0f, false));
  // One frame, 1 s of fade-in, 0.9 s behind the cover, 1 s of fade-out.
  f.Seconds(2.8);
  // The steps add up to 2.9 s and one frame: at 2.8 s the event must still be missing, at 3.0 s it
  // must be there.
  EXPECT_TRUE(f.gm->events.empty());
  f.Seconds(0.2);
  EXPECT_EQ(f.gm->events, std::vector<int>{3});
}

struct MusicCase {
  const char* scene;
  int target;
  // Passed on to LocationFade; when false, the fade leaves both the music and its volume as they
  // were.
  bool bgm;
  // Tells whether the "stage" music has replaced the "title" music that the test starts with.
  bool restarts;
  float volume;
};

// In a stage, location 0 and, in the Stage05 case, location 11 play at half volume, while
// locations 1 and 10 play at full. Scenes outside a stage keep their music and volume even with
// the flag set, and Stage00 counts as a stage.
TEST(LocationFade, MusicVolumeByTargetAndStage) {
  const MusicCase cases[] = {
      {"Stage01", 0, true, true, 0.5f},  {"Stage05", 11, true, true, 0.5f},
      {"Stage01", 1, true, true, 1.0f},  {"Stage06", 10, true, true, 1.0f},
      {"Stage00", 0, true, true, 0.5f},  {"Title", 0, true, false, 0.25f},
      {"Ending", 2, true, false, 0.25f}, {"Stage03", 0, false, false, 0.25f},
  };
  for (const auto& c : cases) {
    TownFixture f(c.scene, 12);
    // No case sets 0.25, so finding it at the end proves the volume was not touched, where 0.5 or
    // 1.0 could have come from either path.
    f.audio.SetCategoryVolume("BGM", 0.25f);
    f.audio.PlayMusic("title");
    f.audio.TakePlayed();
    f.gm->Run(f.gm->LocationFade(c.target, 0.6f, c.bgm));
    // Enough for the whole 0.6 s fade: 0.6 s in, 0.5 s behind the cover and 0.6 s out make 1.7 s.
    f.Seconds(2);
    const std::string label = std::string(c.scene) + " to " + std::to_string(c.target);
    EXPECT_FLOAT_EQ(f.audio.CategoryVolume("BGM"), c.volume) << label;
    EXPECT_EQ(f.audio.music(), c.restarts ? "stage" : "title") << label;
    EXPECT_EQ(f.screen->now_screen, c.target) << label;
  }
}

// --- close-ups ---

TEST(LocationUpscreenSet, CollectsCloseUpsWithCommonFlattenedAndMachinerySkipped) {
  TownFixture f;
  Strings names;
  for (const Object* o : f.up->objects) names.push_back(o->name());
  EXPECT_EQ(names, (Strings{"A", "B", "C", "Sc04_Box", "TextUp", "item_money_01", "item_bottle_01",
                            "item_coffee_01"}));
  // The loop below indexes positions by the object count, so a length mismatch has to stop the
  // test here.
  ASSERT_EQ(f.up->positions.size(), f.up->objects.size());
  for (size_t i = 0; i < f.up->objects.size(); ++i)
    EXPECT_EQ(f.up->positions[i], f.up->objects[i]->WorldPosition());
  EXPECT_TRUE(f.UpsInView().empty());
}

TEST(LocationUpscreenSet, CollectingAgainAfterAShowKeepsTheParkingPlaces) {
  TownFixture f;
  // A copy, not a reference; otherwise the later comparison would hold the list against itself.
  const std::vector<Vec3> parked = f.up->positions;
  f.up->Show("B");
  // B is in view at this moment. Reading positions anew would record the middle of the view as B's
  // parking place, and B could no longer be put away.
  f.up->InitUpscreen();
  EXPECT_EQ(f.up->positions, parked);
  EXPECT_EQ(f.up->objects.size(), parked.size());
  EXPECT_TRUE(f.UpsInView().empty());
}

TEST(LocationUpscreenStack, ShowThreeThenBackOutOfThem) {
  TownFixture f;
  const Vec3 parked_a = f.Up("A")->WorldPosition();
  f.gm->UpscreenShow("A", "upscreen");
  f.gm->UpscreenShow("B", "upscreen");
  f.gm->UpscreenShow("C", "upscreen");
  // The stack runs from the oldest close-up to the newest; now_up repeats its top and prev_up the
  // entry below it. Just the top is in view, the others are parked but remembered.
  EXPECT_EQ(f.up->up_data, (Strings{"A", "B", "C"}));
  EXPECT_EQ(f.up->now_up, "C");
  EXPECT_EQ(f.up->prev_up, "B");
  EXPECT_EQ(f.UpsInView(), Strings{"C"});
  EXPECT_EQ(f.Up("C")->WorldPosition().z, 5) << "a close-up keeps its own depth";

  f.gm->UpscreenBack();
  EXPECT_EQ(f.up->now_up, "B");
  EXPECT_EQ(f.up->prev_up, "A");
  EXPECT_EQ(f.up->up_data, (Strings{"A", "B"}));
  EXPECT_EQ(f.UpsInView(), Strings{"B"});

  f.gm->UpscreenBack();
  EXPECT_EQ(f.up->now_up, "A");
  // With one entry left there is nothing beneath it, which prev_up expresses as an empty string.
  EXPECT_EQ(f.up->prev_up, "");
  EXPECT_EQ(f.UpsInView(), Strings{"A"});
  EXPECT_TRUE(TownFixture::Shown(f.screen->blocker));

  f.gm->UpscreenBack();  // the last one: everything closes
  EXPECT_TRUE(f.up->up_data.empty());
  EXPECT_EQ(f.up->now_up, "");
  EXPECT_TRUE(f.UpsInView().empty());
  // The close-up returns to the exact place it was taken from, so it can be shown again any number
  // of times without drifting.
  EXPECT_EQ(f.Up("A")->WorldPosition(), parked_a);
  EXPECT_FALSE(TownFixture::Shown(f.screen->blocker));
  EXPECT_TRUE(TownFixture::Shown(f.tool->move.obj));
  EXPECT_FALSE(TownFixture::Shown(f.tool->action.obj));
  EXPECT_FALSE(TownFixture::Shown(f.tool->action.btn_back));
}

TEST(LocationUpscreenStack, ChangeReplacesTheTop) {
  TownFixture f;
  f.gm->UpscreenShow("A", "upscreen");
  // A change swaps the top entry and leaves the depth alone: {"A"} becomes {"B"}, so prev_up stays
  // empty.
  f.gm->UpscreenChange("B", "upscreen");
  EXPECT_EQ(f.up->up_data, Strings{"B"});
  EXPECT_EQ(f.up->now_up, "B");
  EXPECT_EQ(f.up->prev_up, "");
  EXPECT_EQ(f.UpsInView(), Strings{"B"});
  EXPECT_EQ(f.audio.TakePlayed(), Strings{"upscreen"}) << "a change is silent";

  f.gm->UpscreenShow("C", "soundoff");
  // The stack {"B", "C"} becomes {"B", "TextUp"}. Going back then leads to B, because C was
  // replaced and not covered.
  f.gm->UpscreenChange("TextUp", "upscreen");
  EXPECT_EQ(f.up->up_data, (Strings{"B", "TextUp"}));
  EXPECT_EQ(f.up->prev_up, "B");
  f.gm->UpscreenBack();
  EXPECT_EQ(f.UpsInView(), Strings{"B"});
}

TEST(LocationUpscreenStack, ChangeWithNothingOpenShowsWithItsSound) {
  TownFixture f;
  // With no top to replace, the change acts as a show, including the sound, the blocker and the
  // back button that a plain change need not set up.
  f.gm->UpscreenChange("TextUp", "upscreen");
  EXPECT_EQ(f.up->up_data, Strings{"TextUp"});
  EXPECT_EQ(f.UpsInView(), Strings{"TextUp"});
  EXPECT_EQ(f.audio.TakePlayed(), Strings{"upscreen"});
  EXPECT_TRUE(TownFixture::Shown(f.screen->blocker));
  EXPECT_TRUE(TownFixture::Shown(f.tool->action.btn_back));
}

TEST(LocationUpscreenStack, AnUnknownNameIsPushedButChangesNoView) {
  TownFixture f;
  f.gm->UpscreenShow("A", "upscreen");
  f.gm->UpscreenShow("Nowhere", "upscreen");
  EXPECT_EQ(f.up->up_data, (Strings{"A", "Nowhere"}));
  EXPECT_EQ(f.up->now_up, "Nowhere");
  EXPECT_TRUE(f.UpsInView().empty()) << "A went back, nothing came";
  // The unknown name takes up an entry of its own, so one step back removes just that entry and A
  // returns. Dropping the name on show would make this step close A.
  f.gm->UpscreenBack();
  EXPECT_EQ(f.UpsInView(), Strings{"A"});
}

TEST(LocationUpscreenShow, SoundBySituationAndToolbarInActionMode) {
  for (auto [situation, sound] :
       {std::pair{"upscreen", true}, {"item", false}, {"soundoff", false}, {"other", false}}) {
    TownFixture f;
    f.gm->UpscreenShow("A", situation);
    EXPECT_EQ(f.audio.TakePlayed(), sound ? Strings{"upscreen"} : Strings{}) << situation;
    EXPECT_TRUE(TownFixture::Shown(f.screen->blocker));
    EXPECT_TRUE(TownFixture::Shown(f.tool->action.obj));
    EXPECT_FALSE(TownFixture::Shown(f.tool->move.obj));
    EXPECT_TRUE(TownFixture::Shown(f.tool->action.btn_back));
    EXPECT_FALSE(TownFixture::Shown(f.tool->action.btn_tap));
  }
}

TEST(LocationUpscreenClose, ClosesEveryCloseUpAndTheMessageWindow) {
  TownFixture f;
  f.gm->UpscreenShow("A", "upscreen");
  f.gm->UpscreenShow("B", "upscreen");
  // The open window and the text position are set by hand, so the checks below prove that closing
  // resets both and does not merely find them untouched.
  f.tool->bottom.text_frame->SetActive(true);
  f.gm->text_pointer = 3;
  f.gm->UpscreenClose();
  EXPECT_TRUE(f.up->up_data.empty());
  EXPECT_EQ(f.up->prev_up, "");
  EXPECT_TRUE(f.UpsInView().empty());
  EXPECT_FALSE(TownFixture::Shown(f.tool->bottom.text_frame));
  EXPECT_EQ(f.gm->text_pointer, 0);
}

TEST(LocationGimmic, TappingAThingNamedAfterACloseUpOpensIt) {
  TownFixture f;
  // The object is bare and shares nothing but its name with the close-up, so the name is what
  // links the two.
  Object& thing = f.scene->Create("Sc04_Box");
  f.gm->Gimmic(&thing, nullptr);
  EXPECT_EQ(f.up->now_up, "Sc04_Box");
  EXPECT_EQ(f.UpsInView(), Strings{"Sc04_Box"});
}

// --- scene files ---

struct SceneFile {
  // The process id keeps test processes that run side by side out of each other's files. Tests in
  // one process share the directory, which is why the constructor clears it first.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("qm_location_" + std::to_string(::getpid()));
  ComponentRegistry registry;
  HeadlessAudio audio;
  MemoryPrefs prefs;
  // The engine gets pointers to the audio and the preferences, so it is declared after them:
  // members are destroyed in reverse order and the engine goes first.
  Engine engine{Platform{.audio = &audio, .prefs = &prefs}};
  Problems problems;

  SceneFile() {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "scenes");
    std::filesystem::create_directories(dir / "text" / "en");
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // library reads it. The directories must exist by then, since a stream does not create them.
    std::ofstream(dir / "text" / "en" / "places.yaml") << R"(strings:
  place.square: Town square
  item.money: A few coins.
)";
    RegisterEngineComponents(registry);
    RegisterLocationComponents(registry);
  }
  ~SceneFile() { std::filesystem::remove_all(dir); }

  // The text is pasted below "objects:", so callers indent it by two spaces. The result is null
  // when the scene has problems, and Report() then tells which.
  std::unique_ptr<Scene> Build(const std::string& objects) {
    std::ofstream(dir / "scenes" / "S.yaml") << "scene: S\nobjects:\n" + objects;
    // The library ends with this call while the scene lives on, so a built scene must not depend
    // on it.
    ContentLibrary lib(registry, dir, "en");
    lib.Load(problems);
    return lib.Build(engine, "S", problems);
  }
  std::string Report() const {
    std::string r;
    for (const auto& p : problems) r += p.ToString() + "\n";
    return r;
  }
};

TEST(LocationComponents, BuildFromASceneFile) {
  SceneFile f;
  auto scene = f.Build(R"(  - name: Screen
    components:
      - type: ScreenManager
        fields:
          settings:
            - {obj: Loc0, name: "@place.square"}
            - {obj: Loc1, name: Bakery}
          blocker: LocBlocker
          sc02_signal: [Loc0, Loc1]
    children:
      - {name: Loc0}
      - {name: Loc1, position: [20, 0]}
  - {name: LocBlocker, space: ui}
  - name: Upscreen
    position: [0, 40]
    components:
      - type: UpscreenManager
        fields:
          blocker: Upscreen/Blocker
          sc06_pole_move: [[0, 4.35], [0, 0], [0, -2]]
          sc00_drawer: [Drawer_Open, Drawer_Close]
    children:
      - {name: Blocker, space: ui}
      - {name: Sc00_Drawer}
      - name: Common
        children: [{name: TextUp}, {name: Drawer_Open}, {name: Drawer_Close}]
  - name: Items
    space: ui
    components:
      - type: ItemManager
        fields:
          item_box: [Box0]
          item_setting:
            data:
              - {sprite_name: item_money_01, text: "@item.money"}
    children:
      - name: Box0
        tap2d: {}
        children: [{name: UseItem, sprite: {name: none}}, {name: ItemSelect}, {name: SelectBlock}]
)");
  ASSERT_TRUE(scene) << f.Report();
  auto* screen = scene->Find("Screen")->Get<ScreenManager>();
  auto* up = scene->Find("Upscreen")->Get<UpscreenManager>();
  auto* item = scene->Find("Items")->Get<ItemManager>();
  ASSERT_TRUE(screen && up && item);
  ASSERT_EQ(screen->settings.size(), 2u);
  // The "@" marks a key of the text table, here place.square, whereas a plain value such as Bakery
  // is used as written.
  EXPECT_EQ(screen->settings[0].name, "Town square");
  // Object fields are written as names in the file and arrive as pointers to the scene's own
  // objects; a nested one may be given as a path, like Upscreen/Blocker.
  EXPECT_EQ(screen->settings[1].obj, scene->Find("Loc1"));
  EXPECT_EQ(screen->blocker, scene->Find("LocBlocker"));
  EXPECT_EQ(screen->sc02_signal.size(), 2u);
  EXPECT_EQ(up->sc06_pole_move.size(), 3u);
  EXPECT_EQ(up->sc00_drawer[1], scene->Find("Drawer_Close"));
  ASSERT_EQ(item->item_setting.data.size(), 1u);
  EXPECT_EQ(item->item_setting.data[0].text, "A few coins.");

  up->InitUpscreen();
  Strings names;
  for (const Object* o : up->objects) names.push_back(o->name());
  // The blocker is left out though it is a child like the others, and Common gives way to its
  // three children, in file order.
  EXPECT_EQ(names, (Strings{"Sc00_Drawer", "TextUp", "Drawer_Open", "Drawer_Close"}));
  item->InitItem();
  // Enabling puts the item into the first box; its text is then found through item_setting by the
  // sprite name.
  item->ItemEnable("item_money_01", true);
  EXPECT_EQ(item->ItemText(item->box_state[0]), "A few coins.");
}

TEST(LocationComponents, TwoCloseUpsOfOneNameAreReported) {
  SceneFile f;
  auto scene = f.Build(R"(  - name: Upscreen
    components: [{type: UpscreenManager}]
    children: [{name: Sc04_Box}, {name: Sc02_Signal}, {name: Sc04_Box}]
)");
  // Close-ups are opened by name, so two of one name could not be told apart. The build refuses
  // the scene and the report has to name the culprit.
  EXPECT_FALSE(scene);
  EXPECT_NE(f.Report().find("Sc04_Box"), std::string::npos) << f.Report();
}

}  // namespace
}  // namespace qm
