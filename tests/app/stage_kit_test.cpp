// The stage authoring kit against the shipped content: the town's shared table as the stages see
// it, and the content check catching what a stage author gets wrong (a bad event argument, a
// renamed tap, a wrong text label, a lock call without its lock), each with file and line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "app/content_catalog.h"
#include "app/registrations.h"
#include "backends/headless/headless_audio.h"
#include "backends/headless/memory_prefs.h"
#include "core/game_manager.h"
#include "core/gimmic_table.h"
#include "core/item_manager.h"
#include "core/scene_objects.h"
#include "core/ui_manager.h"
#include "core/ui_text.h"
#include "core/upscreen_manager.h"
#include "kit/blink.h"
#include "kit/stage_script.h"
#include "loader/component_registry.h"
#include "loader/content_library.h"
#include "platform/files.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// The shipped Stage00 built and started on a headless engine.
struct ShippedStage {
  ComponentRegistry registry;
  HeadlessAudio audio;
  MemoryPrefs prefs;
  // The engine gets pointers to audio and prefs, so both are declared above it: members are
  // destroyed in reverse order, and the engine goes before what it points to.
  Engine engine{Platform{.audio = &audio, .prefs = &prefs}};
  std::unique_ptr<ContentLibrary> lib;
  // Stays null when the scene fails to build; the tests assert on it before they use it.
  GameManager* gm = nullptr;

  explicit ShippedStage(const std::string& scene = "Stage00") {
    RegisterAllComponents(registry);
    lib = std::make_unique<ContentLibrary>(registry, QM_CONTENT_DIR, "en");
    Problems out;
    lib->Load(out);
    auto s = lib->Build(engine, scene, out);
    // A gtest ASSERT returns from the function and so can't be used in a constructor. The failure
    // is recorded here, and the return below leaves gm null for the test to stop on.
    EXPECT_TRUE(s) << (out.empty() ? "" : out[0].ToString());
    if (!s) return;
    engine.AdoptScene(std::move(s));
    gm = GameManager::Current();
    // Runs 360 steps so that the scene is past its start, then discards the sounds played so far,
    // so that a test counts just the ones it causes.
    Seconds(6);
    audio.TakePlayed();
  }
  // Steps the engine at a fixed 60 steps a second with no real waiting. The count is cut to a
  // whole number: 0.05 gives 3 steps, and anything under 1/60 gives none.
  void Seconds(double t) {
    for (int i = 0; i < static_cast<int>(t * 60); ++i) engine.Step(1.0 / 60);
  }
};

TEST(StageKitCommonTable, PassagesAndRemarksDependOnTheStage) {
  struct Case {
    int stage;
    const char* tapped;
    std::string closeup;  // close-up on top afterwards
    bool moves;           // a faded move started (its "btn_move")
    std::string text;     // the start of the message shown, if any
  };
  // A remark tapped with no close-up in view is said over the text backdrop "TextUp".
  const std::vector<Case> cases = {
      {3, "Sc02_Move", "Sc02_Signal", false, "The barrier's down"},
      {4, "Sc02_Move", "", true, ""},
      {0, "Sc02_Move", "Sc02_Signal", false, "The barrier's down"},
      {4, "Sc04_Move", "TextUp", false, "The gate"},
      {5, "Sc04_Move", "", true, ""},
      {5, "Sc05_Move", "TextUp", false, "It's locked"},
      {6, "Sc05_Move", "", true, ""},
      {1, "Sc01_Move", "", true, ""},
      {1, "Unknown_Name", "", false, ""},
      {1, "Sc04_Up_Map", "TextUp", false, "A map of our town"},
      // stage 2 lays its burnt map on the town map: its own row answers the tap
      {2, "Sc04_Up_Map", "", false, ""},
      {3, "Sc04_Up_Map", "", false, ""},
      {1, "Sc00_PinkCandle", "TextUp", false, "A pink candle"},
      {2, "Sc00_PinkCandle", "", false, ""},
      {3, "Sc00_PinkCandle", "TextUp", false, "A pink candle"},
      {1, "Sc00_Clear", "TextUp", false, "The service bell"},
      {0, "Sc00_Clear", "", false, ""},
      {1, "Sc04_Signal", "TextUp", false, "A traffic light"},
      {2, "Sc04_Signal", "", false, ""},
      {1, "Sc01_Up_Unit", "TextUp", false, "The cover's screwed on tight"},
  };
  for (const Case& c : cases) {
    // A new stage for each case, so that a close-up or message left by one tap can't answer for
    // the next.
    ShippedStage s;
    ASSERT_NE(s.gm, nullptr);
    // The loaded scene is still Stage00; the stage number alone changes. The tap goes straight to
    // the common table, so a case that another stage answers with its own row expects nothing
    // here.
    s.gm->stage_num = c.stage;
    s.gm->CommonGimmic(c.tapped);
    s.Seconds(0.2);
    EXPECT_EQ(s.gm->up_screen->now_up, c.closeup) << c.stage << " " << c.tapped;
    const auto played = s.audio.TakePlayed();
    // The move itself isn't inspected: its sound stands for it, and one or more plays count as a
    // move.
    const bool moved = std::count(played.begin(), played.end(), "btn_move") > 0;
    EXPECT_EQ(moved, c.moves) << c.stage << " " << c.tapped;
    const UI_Text& t = *s.gm->ui->text;
    std::string shown;
    // The pointer can lie past the last message of the event. Then shown stays empty, and a case
    // that expects text fails on the comparison instead of reading out of range.
    if (t.now_event && s.gm->text_pointer < static_cast<int>(t.now_event->parameters.size()))
      shown = t.now_event->parameters[s.gm->text_pointer].text;
    // No expected text means no event at all, which is stricter than an empty message. Otherwise
    // the message must begin with the text: rfind from position 0 can match at index 0 alone, so
    // "The gate" found later in a sentence doesn't pass.
    if (c.text.empty())
      EXPECT_EQ(t.now_event, nullptr) << c.stage << " " << c.tapped << ": " << shown;
    else
      EXPECT_EQ(shown.rfind(c.text, 0), 0u) << c.stage << " " << c.tapped << ": " << shown;
  }
}

// Rows run on the shipped test stage, with its one item.
class KitRows : public ::testing::Test {
 protected:
  ShippedStage s;
  // A table of the test's own, apart from the shipped one. gtest builds a new fixture for each
  // test, so it starts empty.
  GimmicTable table;
  Object* marker = nullptr;
  // A failed ASSERT in SetUp keeps the test body from running, so the tests use s.gm without
  // checking it again. The marker starts hidden, so finding it active shows that a row's show step
  // ran.
  void SetUp() override {
    ASSERT_NE(s.gm, nullptr);
    marker = &s.engine.active_scene()->Create("Marker");
    marker->SetActive(false);
  }
  bool Has(const char* item) const { return s.gm->item->ItemHaving(item); }
  // The reference points into table.rows, and adding a row may move the earlier ones. Fill one row
  // completely before asking for the next, as the tests here do.
  GimmicRow& Row(std::string tap) {
    table.rows.push_back({});
    table.rows.back().tap = std::move(tap);
    return table.rows.back();
  }
};

TEST_F(KitRows, ANeededItemIsUsedOnlyWhenSelectedOtherwiseTheElseStepsRun) {
  GimmicRow& r = Row("Thing");
  r.needs = {"item_dummy_01"};
  r.use = {"item_dummy_01"};
  r.show = {marker};
  r.else_open = "TextUp";
  // Nothing is held yet, so the needs fail: the else step opens the close-up, and neither use nor
  // show runs.
  table.Tap(*s.gm, "Thing");
  EXPECT_EQ(s.gm->up_screen->now_up, "TextUp");
  EXPECT_FALSE(marker->active_self());
  s.gm->UpscreenClose();
  s.gm->ItemGet("item_dummy_01", true);
  table.Tap(*s.gm, "Thing");
  EXPECT_FALSE(Has("item_dummy_01"));
  EXPECT_TRUE(marker->active_self());
}

TEST_F(KitRows, ALaidOutItemComesBackOnlyOnceNoCloseUpIsOpen) {
  GimmicRow& r = Row("Scale");
  r.name = "UseScale";
  // The item is paired with the objects that are shown while it lies there. The laid state is
  // asked for by the row's name, "UseScale", not by its tap, "Scale".
  r.lay = {{"item_dummy_01", {marker}}};
  r.else_open = "TextUp";
  s.gm->ItemGet("item_dummy_01", true);
  // Opened beforehand so that the first Back below finds a close-up in the way and must leave the
  // item where it lies.
  s.gm->UpscreenShow("TextUp", "upscreen");
  table.Tap(*s.gm, "Scale");
  EXPECT_EQ(table.Laid("UseScale"), 1);
  EXPECT_FALSE(Has("item_dummy_01"));
  EXPECT_TRUE(marker->active_self());
  table.Tap(*s.gm, "Scale");  // something lies there already: the else steps
  EXPECT_EQ(table.Laid("UseScale"), 1);
  table.Back(*s.gm);  // a close-up is still open
  EXPECT_FALSE(Has("item_dummy_01"));
  s.gm->UpscreenClose();
  // With the close-up gone, Back undoes the whole laying: the item returns to the inventory, its
  // object is hidden and the row reads 0 again.
  table.Back(*s.gm);
  EXPECT_TRUE(Has("item_dummy_01"));
  EXPECT_FALSE(marker->active_self());
  EXPECT_EQ(table.Laid("UseScale"), 0);
}

TEST_F(KitRows, OnceRowsCountersAndChainedRows) {
  GimmicRow& once = Row("Bell");
  once.once = true;
  once.sound = "btn_tap";
  for (const char* screw : {"Screw1", "Screw2", "Screw3"}) {
    GimmicRow& r = Row(screw);
    r.once = true;
    // The three screw rows share one counter by its name. The row that brings it to 3 runs the row
    // named in done.
    r.count = "screws";
    r.of = 3;
    r.done = "CoverOff";
  }
  // An empty tap: this row and the next are reached by name, through done and then.
  GimmicRow& done = Row("");
  done.name = "CoverOff";
  done.show = {marker};
  done.then = "Chained";
  GimmicRow& chained = Row("");
  chained.name = "Chained";
  chained.give = {"item_dummy_01"};

  table.Tap(*s.gm, "Bell");
  table.Tap(*s.gm, "Bell");
  const auto played = s.audio.TakePlayed();
  EXPECT_EQ(std::count(played.begin(), played.end(), "btn_tap"), 1);

  table.Tap(*s.gm, "Screw1");
  table.Tap(*s.gm, "Screw1");  // the same screw twice counts once
  table.Tap(*s.gm, "Screw2");
  EXPECT_FALSE(marker->active_self());
  EXPECT_EQ(table.Count("screws"), 2);
  // The count goes from 2 to 3, so CoverOff runs and shows the marker, and its then runs Chained,
  // which gives the item.
  table.Tap(*s.gm, "Screw3");
  EXPECT_TRUE(marker->active_self());
  EXPECT_TRUE(Has("item_dummy_01")) << "the chained row ran";
}

TEST_F(KitRows, TheFirstRowWhoseStageConditionHoldsRuns) {
  // Row order decides here. The second row has no stage condition, so at stage 4 both rows fit and
  // the earlier one wins; listed the other way round, the gate would give the close-up at stage 4
  // too.
  GimmicRow& late = Row("Gate");
  late.stage_min = 4;
  late.show = {marker};
  GimmicRow& early = Row("Gate");
  early.open = "TextUp";
  s.gm->stage_num = 3;
  table.Tap(*s.gm, "Gate");
  EXPECT_FALSE(marker->active_self());
  EXPECT_EQ(s.gm->up_screen->now_up, "TextUp");
  s.gm->stage_num = 4;
  table.Tap(*s.gm, "Gate");
  EXPECT_TRUE(marker->active_self());
}

// The kit's stage patterns on the shipped test stage's controller (a StageScript).
class KitPatterns : public ::testing::Test {
 protected:
  ShippedStage s;
  StageScript* stage = nullptr;
  void SetUp() override {
    ASSERT_NE(s.gm, nullptr);
    // The same object as s.gm, seen as a StageScript and not owned here. The cast gives null if
    // the scene's controller is of another type.
    stage = dynamic_cast<StageScript*>(s.gm);
    ASSERT_NE(stage, nullptr);
  }
  Object& Make(const char* name) { return s.engine.active_scene()->Create(name); }
};

TEST_F(KitPatterns, StartingItemsComeSilentlyOnlyWhenThePreferenceSaysSo) {
  Object& lying = Make("Coin");
  // The item, the preference key and value that grant it, and the objects to hide once it is
  // given.
  stage->start_items = {{"item_dummy_01", {"get_money", "true"}, {&lying}}};
  // The preference isn't set yet, so this call must change nothing. The second call, after
  // SetString, gives the item and hides the coin.
  stage->GiveStartItems();
  EXPECT_FALSE(stage->item->ItemHaving("item_dummy_01"));
  EXPECT_TRUE(lying.active_self());
  s.prefs.SetString("get_money", "true");
  stage->GiveStartItems();
  EXPECT_TRUE(stage->item->ItemHaving("item_dummy_01"));
  EXPECT_FALSE(lying.active_self());
  EXPECT_EQ(stage->item->item_state, "") << "put in, not selected";
}

TEST_F(KitPatterns, TheDragClearStartsOnceInsideTheWindowAndStopsTheDrag) {
  Object& map = Make("Map");
  auto& drag = map.Add<DragMoveObject>();
  int runs = 0;
  stage->DeclareOp("MapClear", [&runs](int) { ++runs; });
  stage->drag_clear = {{&drag, {0.85f, -0.43f}, {0.86f, -0.39f}, "MapClear"}};
  // Each point misses the window on one axis: 0.84 is left of 0.85 while y fits, and -0.44 is
  // below -0.43 while x fits. A check that looked at a single axis would let one of them through.
  for (Vec3 p : {Vec3{0.84f, -0.40f, 0}, Vec3{0.855f, -0.44f, 0}}) {
    map.local_position = p;
    s.Seconds(0.05);
  }
  EXPECT_EQ(runs, 0);
  map.local_position = {0.86f, -0.39f, 0};  // the bounds are inclusive
  s.Seconds(0.05);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(drag.pause_flg);
  EXPECT_EQ(stage->clear_flg, 1);
  // The map still lies inside the window for these 6 steps, so a second run would show up in the
  // count.
  s.Seconds(0.1);
  EXPECT_EQ(runs, 1) << "it clears once";
}

TEST_F(KitPatterns, AnOverlayLockShowsInEventModeAndAWrongAnswerHidesIt) {
  Object& trigger = Make("Lock_Open");
  Object& panel = Make("Keyboard");
  panel.SetActive(false);
  StageLock lock;
  lock.num = 2;
  lock.feed = "self";
  lock.object = &panel;
  // Tapping the object of this name shows the lock's panel; Gimmic is handed that trigger directly
  // below.
  lock.shown_by = "Lock_Open";
  lock.then_open = "TextUp";
  stage->locks.push_back(lock);
  stage->Gimmic(&trigger, nullptr);
  EXPECT_TRUE(panel.active_self());
  EXPECT_TRUE(stage->event_mode());
  stage->LockFailed(2);
  s.Seconds(0.1);
  EXPECT_FALSE(panel.active_self());
  // The wrong answer plays out over time: the panel is gone after 0.1 s, while event mode is
  // expected to be over and the message up by 1.3 s.
  s.Seconds(1.2);
  EXPECT_FALSE(stage->event_mode());
  ASSERT_NE(stage->ui->text->now_event, nullptr);
  EXPECT_EQ(stage->ui->text->now_event->event_name, "Common_01");
}

TEST_F(KitPatterns, ALampBlinksWhileItsGuardHolds) {
  Object& a = Make("LampA");
  Object& b = Make("LampB");
  bool on = true;
  // The guard reads the local flag by reference, so the test can end the loop from outside. With a
  // beat of 0.5 s, LampA is lit at 0.1 s and LampB at 0.6 s.
  SequenceHandle h = stage->Run(BlinkLoop({&a, &b}, 0.5, [&on] { return on; }));
  s.Seconds(0.1);
  EXPECT_TRUE(a.active_self());
  EXPECT_FALSE(b.active_self());
  s.Seconds(0.5);
  EXPECT_FALSE(a.active_self());
  EXPECT_TRUE(b.active_self());
  on = false;
  s.Seconds(1.0);
  EXPECT_FALSE(h.Running());
  EXPECT_TRUE(b.active_self()) << "the lamps stay as they were";
}

TEST(KitRuntime, AnUnknownOperationOrAThrowingCallIsLoggedAndPlayGoesOn) {
  ShippedStage s;
  ASSERT_NE(s.gm, nullptr);
  // RunOp answers false both for a name that was not declared and for an operation that throws;
  // the exception doesn't reach the caller.
  EXPECT_FALSE(s.gm->RunOp("NoSuchOperation"));
  s.gm->DeclareOp("Throws", [](int) { throw std::runtime_error("broken"); });
  EXPECT_FALSE(s.gm->RunOp("Throws"));
  EventList list;
  bool after = false;
  // The throwing entry comes first, so the flag set by the second proves that Invoke carries on
  // past it.
  list.Add({"X", "Y", "", [] { throw std::runtime_error("bad"); }, "here"});
  list.Add({"X", "Z", "", [&after] { after = true; }, "there"});
  list.Invoke();
  EXPECT_TRUE(after);
}

// A copy of the shipped content with one text replaced in one file; the check's problems.
class AuthoringMistake : public ::testing::Test {
 protected:
  // The process id keeps test processes that run side by side out of each other's copy.
  fs::path dir = fs::temp_directory_path() / ("qm_kit_" + std::to_string(::getpid()));
  void SetUp() override {
    // The copy has no overwrite option and would fail on files already there, so the old directory
    // goes first.
    fs::remove_all(dir);
    fs::copy(QM_CONTENT_DIR, dir, fs::copy_options::recursive);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Replaces the first `from` in `file` by `to`; returns the line it was on.
  int Replace(const std::string& file, const std::string& from, const std::string& to) {
    std::string text = *ReadText(dir / file);
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // EXPECT doesn't leave the function, and replacing at npos would throw. No real line is 0,
    // since lines count from 1.
    if (at == std::string::npos) return 0;
    text.replace(at, from.size(), to);
    EXPECT_TRUE(WriteText(dir / file, text));
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
  }
  Problems Check() {
    ComponentRegistry registry;
    RegisterAllComponents(registry);
    ContentLibrary lib(registry, dir, "en");
    Problems out;
    lib.Load(out);
    ContentCatalog catalog(dir, out);
    // Must come before CheckAll, which holds the names used in the content against the catalog.
    lib.SetCatalog(&catalog);
    return lib.CheckAll();
  }
};

TEST_F(AuthoringMistake, EachAuthoringMistakeIsReportedWithFileLineAndName) {
  struct Case {
    const char* what;
    const char* file;
    const char* from;
    const char* to;
    const char* expect;  // in the message
  };
  const std::vector<Case> cases = {
      {"a word for a key number", "scenes/Stage01.yaml", "Manager01.InputAction01: 0",
       "Manager01.InputAction01: zero", "expected a key number"},
      {"a renamed tap", "scenes/Stage01.yaml", "{tap: St01_Bottle,", "{tap: St01_Botle,",
       "St01_Botle"},
      {"a wrong text label", "scenes/Stage01.yaml", "say: Stage.slip", "say: Stage.slipp", "slipp"},
      {"an unknown text event", "scenes/Stage01.yaml", "say: Item.coin", "say: Items.coin",
       "Items"},
      {"an item the inventory lacks", "scenes/Stage01.yaml", "take: item_coffee_01",
       "take: item_cofee_01", "item_cofee_01"},
      {"an unknown operation", "scenes/Stage01.yaml", "run: CoffeeMill", "run: CoffeMill",
       "CoffeMill"},
      {"a lock call without its lock", "scenes/Stage01.yaml", "Manager01.InputClear01",
       "Manager01.InputClear02", "no lock 2"},
      {"a sound entry that does not exist", "scenes/Stage01.yaml", "sound: coffee_01",
       "sound: cofee_01", "cofee_01"},
      {"a shared remark with a wrong label", "shared/town.yaml", "say: Common_02.poster",
       "say: Common_02.postr", "postr"},
  };
  for (const Case& c : cases) {
    // Restores a clean copy for each case, so that the mistakes don't pile up and one can't be
    // found in place of another.
    SetUp();
    const int line = Replace(c.file, c.from, c.to);
    const Problems problems = Check();
    bool found = false;
    std::string all;
    for (const Problem& p : problems) {
      all += p.ToString() + "\n";
      const bool here = p.file == c.file && p.line >= line - 1 && p.line <= line + 2;
      // A problem filed under another place also counts if its message names the changed file and
      // line as the origin.
      const bool origin_here =
          p.message.find(std::string(c.file) + ":" + std::to_string(line)) != std::string::npos;
      if ((here || origin_here) && p.message.find(c.expect) != std::string::npos) found = true;
    }
    EXPECT_TRUE(found) << c.what << " (line " << line << "):\n" << all;
  }
}

TEST_F(AuthoringMistake, AStageWithoutItsHintLineIsReported) {
  // The untouched copy must give no problems first, so that the one found below comes from the
  // replacement.
  EXPECT_TRUE(CheckHintEntries(dir, {"Stage00", "Stage01", "Title"}).empty());
  Replace("hint/hint02.txt", "hint_01", "hint_91");
  const Problems p = CheckHintEntries(dir, {"Stage00", "Stage01"});
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].file, "hint/hint02.txt");
  // The message must name the entry that is now absent, not the hint_91 that took its place.
  EXPECT_NE(p[0].message.find("hint_01"), std::string::npos) << p[0].message;
}

TEST_F(AuthoringMistake, LabelsMustMatchAcrossLanguages) {
  // Just the Japanese file changes. Check opens the library in "en", so the mismatch must be found
  // by comparing the languages, not by loading the Japanese one.
  Replace("text/ja/stage01.yaml", "label: slip,", "label: slips,");
  std::string all;
  for (const Problem& p : Check()) all += p.ToString() + "\n";
  EXPECT_NE(all.find("labelled 'slip' in en but 'slips' in ja"), std::string::npos) << all;
}

}  // namespace
}  // namespace qm
