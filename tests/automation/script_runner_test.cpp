/*
 * Runs short walkthrough scripts against a small headless engine and checks exit codes, step
 * counts and exact failure texts. The fixture builds one scene, and its helpers fill it with
 * tappable objects whose components write to a shared log; Play parses a text and runs it with a
 * fresh ScriptRunner, and FailureOf narrows that to a single line. Engine, scene and log last for
 * a whole test, so a later script sees what an earlier one changed. Questions about game state go
 * to a fake controller that answers from fields the test sets. Two tests build their own engine
 * because they need a host or web views.
 */
#include "automation/script_runner.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "backends/headless/headless_audio.h"
#include "backends/headless/headless_services.h"
#include "backends/headless/memory_prefs.h"
#include "engine/graphics.h"
#include "engine/tap_area.h"
#include "engine/tween.h"
#include "engine/video_player.h"
#include "support/rgba_clip.h"

namespace qm {
namespace {

// Records the clicks and drags an object receives.
class Recorder : public Component {
 public:
  // Required: clicks and releases are written through it unchecked. The drags list below is
  // optional and stays null unless a test wants the positions.
  std::vector<std::string>* log = nullptr;
  std::vector<Vec2>* drags = nullptr;
  // In the expected logs a tap reads as ":up" and then ":click", because the release reaches the
  // object before the click does.
  void OnClick(const PointerEvent&) override { log->push_back(owner().name() + ":click"); }
  void OnDrag(const PointerEvent& e) override {
    if (drags) drags->push_back(e.screen);
  }
  void OnPointerUp(const PointerEvent&) override { log->push_back(owner().name() + ":up"); }
  std::string_view TypeName() const override { return "Recorder"; }
};

// A stand-in controller that answers from plain fields.
class FakeProbe : public Component, public ScriptProbe {
 public:
  int location = 0;
  std::string closeup, selected, message, busy;
  bool typing = false;
  std::vector<std::string> items;
  std::vector<Object*> keys;
  // Stays -1 until a move is accepted, so a refused move can be told from one to location 0.
  int moved_to = -1;
  int Location() const override { return location; }
  std::string Closeup() const override { return closeup; }
  std::vector<std::string> Items() const override { return items; }
  std::string SelectedItem() const override { return selected; }
  std::string MessageText() const override { return message; }
  bool Typing() const override { return typing; }
  // Empty means at rest. Other text keeps settle waiting and is quoted as the reason when it times
  // out.
  std::string Busy() const override { return busy; }
  // The answer is an error text, with empty meaning the move was accepted. The text for a refusal
  // is fixed, so tests that compare it must ask for 11.
  std::string MoveTo(int n) override {
    if (n > 10) return "no location 11";
    moved_to = n;
    return {};
  }
  // Ignores the typed text and hands back whatever keys the test stored, so the order and repeats
  // of the taps are the test's to choose. A panel other than "Pad" also sets the error.
  std::vector<Object*> KeysFor(std::string_view panel, const std::optional<std::string>&,
                               std::string* error) override {
    if (panel != "Pad") *error = "no lock panel named Pad";
    return keys;
  }
  std::string_view TypeName() const override { return "FakeProbe"; }
};

// Audio and prefs come before the engine in declaration order because its platform points at them,
// and members are destroyed in reverse.
class ScriptRunnerTest : public ::testing::Test {
 protected:
  HeadlessAudio audio;
  MemoryPrefs prefs;
  Engine engine{Platform{.audio = &audio, .prefs = &prefs}};
  // The engine owns the scene; this is a borrowed pointer for adding objects.
  Scene* scene = nullptr;
  std::vector<std::string> log;
  std::vector<Vec2> drags;
  std::ostringstream out;

  ScriptRunnerTest() { scene = &engine.AdoptScene(std::make_unique<Scene>(engine, "Test")); }

  // A thing in the town at the centre of the screen.
  Object& Thing(const std::string& name) {
    // Created without a UI space or a position, it sits at the world origin, so a full-screen UI
    // panel can lie over it.
    Object& o = scene->Create(name);
    o.Add<TapArea3D>().size = {2, 2};
    o.Add<Recorder>().log = &log;
    return o;
  }
  // A user-interface panel with a tap area, centred on `pos` (UI units, origin at the centre).
  Object& Panel(const std::string& name, Vec2 pos, Vec2 size, int depth = 0) {
    Object& o = scene->Create(name, Space::UI);
    o.local_position = {pos.x, pos.y, 0};
    // When tap areas overlap, depth decides which takes the tap: the default 0 lies under the
    // buttons of ButtonFor, and 10 is used for a cover over them.
    auto& t = o.Add<TapArea2D>();
    t.size = size;
    t.depth = depth;
    o.Add<Recorder>().log = &log;
    return o;
  }
  Object& ButtonFor(const std::string& name, const std::string& handler, Vec2 pos) {
    Object& o = Panel(name, pos, {100, 100}, 5);
    // The handler name is what press and expect button search for. The callback logs ":pressed",
    // so a test can tell a fired button from an object that was merely clicked. The name is
    // captured by value because the lambda outlives this call.
    o.Add<Button>().on_click.Add(
        {"BtnManager", handler, "", [this, name] { log.push_back(name + ":" + "pressed"); }, {}});
    return o;
  }
  // Runs a script given as text; a malformed script fails the test.
  ScriptResult Play(const std::string& text) {
    // The file name is set by hand because the text comes from no file; it is the "t.txt" at the
    // head of the failure texts.
    Script s;
    s.file = "t.txt";
    const auto errors = ParseScript(text, s);
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].message);
    // A new runner for each script, while the engine stays: nothing a runner remembers can leak
    // into the next script, but changes to the scene do.
    ScriptRunner runner(engine, out);
    return runner.Run(s);
  }
  // The failure text of a one-line script (empty when it passed).
  std::string FailureOf(const std::string& line) {
    // With a single line, the reported position is "t.txt:1".
    ScriptResult r = Play(line + "\n");
    return r.failure;
  }
};

// A tap aims at the named object's place on the screen and goes to whatever the hit test finds
// there. The step still passes when something else took it, so scripts must check the effect and
// not rely on the tap's own success.
TEST_F(ScriptRunnerTest, TapGoesToTheCoveringBlockerNotTheObjectUnderIt) {
  Thing("Lamp");
  Object& blocker = Panel("Blocker", {0, 0}, {1080, 1920});
  ScriptResult r = Play("tap Lamp\n");
  EXPECT_EQ(r.exit_code, 0) << r.failure;
  EXPECT_EQ(log, (std::vector<std::string>{"Blocker:up", "Blocker:click"}));

  log.clear();
  // Hiding the blocker is enough to let the same tap reach the lamp, so inactive objects take no
  // part in the hit test.
  blocker.SetActive(false);
  r = Play("tap Lamp\n");
  EXPECT_EQ(r.exit_code, 0) << r.failure;
  EXPECT_EQ(log, (std::vector<std::string>{"Lamp:up", "Lamp:click"}));
}

TEST_F(ScriptRunnerTest, TapIsOneFrameDownAndOneFrameUp) {
  Thing("Lamp");
  // The pointer goes down in one frame and up in the next, so the counter must move by exactly 2
  // and the pointer must end released.
  const uint64_t before = engine.frame();
  EXPECT_EQ(Play("tap Lamp\n").exit_code, 0);
  EXPECT_EQ(engine.frame() - before, 2u);
  EXPECT_FALSE(engine.pointer().held);
}

// Three causes get three different texts: the object is hidden, it has no tap area, or its name is
// unknown.
TEST_F(ScriptRunnerTest, TapFailsWhenNoShownObjectOfThatNameHasATapArea) {
  Thing("Lamp").SetActive(false);
  scene->Create("Poster");
  EXPECT_EQ(FailureOf("tap Lamp"), "t.txt:1: tap Lamp: \"Lamp\" is hidden");
  EXPECT_EQ(FailureOf("tap Poster"), "t.txt:1: tap Poster: \"Poster\" has no tap area");
  EXPECT_EQ(FailureOf("tap Nothing"),
            "t.txt:1: tap Nothing: no object named \"Nothing\" in scene Test");
}

TEST_F(ScriptRunnerTest, PressPicksTheShownButtonByHandlerAndZeroBasedIndex) {
  ButtonFor("Back", "BtnBack", {0, 800});
  ButtonFor("Box0", "BtnItemSelect", {-300, -800});
  // Sits between Box0 and Box1 to show that hidden buttons are left out of the count: index 2 is
  // Box2, where counting it would have given Box1.
  ButtonFor("BoxHidden", "BtnItemSelect", {-150, -800}).SetActive(false);
  ButtonFor("Box1", "BtnItemSelect", {0, -800});
  ButtonFor("Box2", "BtnItemSelect", {300, -800});

  EXPECT_EQ(Play("press BtnItemSelect 2\n").exit_code, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"Box2:up", "Box2:click", "Box2:pressed"}));
  log.clear();
  // Without an index, press takes the first match, so this reaches Box0.
  EXPECT_EQ(Play("press BtnItemSelect\npress BtnBack\n").exit_code, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"Box0:up", "Box0:click", "Box0:pressed", "Back:up",
                                           "Back:click", "Back:pressed"}));

  // Indexes start at 0, so with three shown buttons 3 is the first one out of range; the message
  // lists the candidates by name.
  EXPECT_EQ(FailureOf("press BtnItemSelect 3"),
            "t.txt:1: press BtnItemSelect 3: only 3 shown button(s) bound to BtnItemSelect: "
            "[Box0, Box1, Box2]");
  EXPECT_EQ(FailureOf("press BtnHint"), "t.txt:1: press BtnHint: no shown button bound to BtnHint");
}

TEST_F(ScriptRunnerTest, PressGoesThroughTheHitTestSoACoverTakesIt) {
  ButtonFor("Back", "BtnBack", {0, 800});
  // Depth 10 beats the button's 5, so the cover takes the press and the button's callback does not
  // run, yet the step passes.
  Panel("Cover", {0, 0}, {1080, 1920}, 10);
  EXPECT_EQ(Play("press BtnBack\n").exit_code, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"Cover:up", "Cover:click"}));
  // A button counts for these checks when a tap would reach it. A covered one fails expect button
  // and satisfies expect no-button, although it is shown.
  EXPECT_EQ(FailureOf("expect button BtnBack"),
            "t.txt:1: expect button BtnBack: [\"Back\" is covered by \"Cover\"]");
  EXPECT_EQ(FailureOf("expect no-button BtnBack"), "");
}

// Sets up one object for each kind of finding and then runs a table of one-line checks, comparing
// whole failure texts, so a change of wording in the runner must be made here too.
TEST_F(ScriptRunnerTest, ExpectFailuresNameWhatWasFound) {
  Object& lamp = Thing("Lamp_On");
  lamp.SetActive(false);
  Object& room = scene->Create("Room");
  // Chair is active itself but its parent is not, which the runner reports apart from an object
  // that is switched off directly.
  room.CreateChild("Chair");
  room.SetActive(false);
  Thing("Lamp_Off");
  Object& label = scene->Create("MessageLabel", Space::UI);
  // The colour marks are stripped before matching: "door is locked" is found although a closing
  // mark stands between the words, and the message is quoted without them.
  label.Add<Label>().text = "The [c][ff0000]door[/c] is locked.";
  prefs.SetString("ClearStage1", "Clear");
  // Stored as an integer while scripts compare text, so "1" must match it.
  prefs.SetInt("LastStage", 1);
  // The button stays shown and bound but loses its tap area, so expect button has to give a third
  // reason besides hidden and covered.
  ButtonFor("Back", "BtnBack", {0, 800}).Get<TapArea2D>()->enabled = false;
  // Drawn opacity: a sprite's alpha times its group's; a hidden sprite and a label count too.
  Object& lit = scene->Create("LitLamp");
  lit.Add<Sprite>().color.a = 0.9f;
  Object& group = scene->Create("Dimmed");
  group.alpha = 0.5f;
  // 0.9 times the group's 0.5 gives 0.45, just under the half that counts as lit, so the same
  // sprite alpha passes alone and fails inside the group.
  group.CreateChild("HalfLamp").Add<Sprite>().color.a = 0.9f;
  Object& off = scene->Create("SwitchedOff");
  // Invisible but active, so it reads as alpha 0.00. GoneLamp below is the other case: its sprite
  // is untouched and the object itself is inactive.
  off.Add<Sprite>().visible = false;
  scene->Create("Caption", Space::UI).Add<Label>().color.a = 0.6f;
  Object& gone = scene->Create("GoneLamp");
  gone.Add<Sprite>();
  gone.SetActive(false);
  // A two-frame clip of one second, built in memory. Setting it to 0.5 and pausing gives the
  // "paused at 0.50 s of 1.00 s" in the table.
  auto clip = std::make_shared<test::RgbaClip>();
  clip->width = clip->height = 1;
  clip->AddFrame(0, {0, 0, 0, 255});
  clip->AddFrame(0.5, {9, 9, 9, 255});
  clip->length = 1;
  VideoPlayer& movie = scene->Create("Movie", Space::UI).Add<VideoPlayer>();
  movie.SetClip(clip);
  movie.SetTime(0.5);
  movie.Pause();
  // The clip name is set but no clip is attached, as after a failed load: the player counts as
  // stopped, and the failure text quotes the name.
  scene->Create("Blank", Space::UI).Add<VideoPlayer>().clip = "lost";

  struct Case {
    const char* line;
    const char* found;  // what follows "t.txt:1: <line>: ", or "" for a pass
  };
  // The sound and controller lines rely on this scene having played no sound and holding no probe,
  // so adding either above would change their answers.
  const Case cases[] = {
      {"expect lit LitLamp", ""},
      {"expect unlit LitLamp", "\"LitLamp\" is drawn at alpha 0.90"},
      {"expect lit HalfLamp", "\"HalfLamp\" is drawn at alpha 0.45"},
      {"expect unlit HalfLamp", ""},
      {"expect lit SwitchedOff", "\"SwitchedOff\" is drawn at alpha 0.00"},
      {"expect lit Caption", ""},
      {"expect unlit GoneLamp", ""},
      {"expect lit Ghost", "no object named \"Ghost\" in scene Test"},
      {"expect scene Test", ""},
      {"expect scene Title", "active scene is \"Test\""},
      {"expect shown Lamp_On", "\"Lamp_On\" is hidden"},
      {"expect shown Chair", "\"Chair\" is hidden (a parent is hidden)"},
      {"expect shown Ghost", "no object named \"Ghost\" in scene Test"},
      {"expect hidden Lamp_Off", "\"Lamp_Off\" is shown"},
      {"expect hidden Lamp_On", ""},
      {"expect hidden Ghost", "no object named \"Ghost\" in scene Test"},
      {"expect text door is locked", ""},
      {"expect text door is open", "message is \"The door is locked.\""},
      {"expect pref ClearStage1 Clear", ""},
      {"expect pref LastStage 1", ""},
      {"expect pref LastStage 2", "\"LastStage\" is \"1\""},
      {"expect pref ClearStage2 Clear", "\"ClearStage2\" is not set"},
      {"expect no-pref ClearStage2", ""},
      {"expect no-pref ClearStage1", "\"ClearStage1\" is \"Clear\""},
      {"expect sound bell_01", "no sound played in the previous step"},
      {"expect button BtnBack", "[\"Back\" has no enabled tap area]"},
      {"expect button BtnHint", "no shown button bound to BtnHint"},
      {"expect no-button BtnBack", ""},
      {"expect location 3", "no stage controller in scene Test"},
      {"expect closeup none", "no stage controller in scene Test"},
      {"expect item item_coffee_01", "no stage controller in scene Test"},
      {"expect no-item item_coffee_01", "no stage controller in scene Test"},
      {"expect selected none", "no stage controller in scene Test"},
      {"expect typing", "no stage controller in scene Test"},
      {"expect no-typing", "no stage controller in scene Test"},
      {"expect music none", ""},
      {"expect music stage", "no music is playing"},
      {"expect video Movie paused", ""},
      {"expect video Movie playing", "\"Movie\" is paused at 0.50 s of 1.00 s"},
      {"expect video Blank stopped", ""},
      {"expect video Blank playing", "\"Blank\" has no clip (\"lost\" could not be loaded)"},
      {"expect video Lamp_Off stopped", "\"Lamp_Off\" has no video player"},
      {"expect video Ghost stopped", "no object named \"Ghost\" in scene Test"},
      {"move 3", "no stage controller in scene Test"},
      {"enter Pad", "no stage controller in scene Test"},
  };
  for (const Case& c : cases) {
    // An empty found means a pass and must stay an empty string; otherwise the position and the
    // line itself are put in front of the finding.
    const std::string want =
        *c.found ? std::string("t.txt:1: ") + c.line + ": " + c.found : std::string();
    EXPECT_EQ(FailureOf(c.line), want) << c.line;
  }
}

// The requested scene and the active scene are separate records: after the refused load the first
// says Stage02 while the second still says Test.
TEST_F(ScriptRunnerTest, ExpectRequestedReadsTheLastSceneAskedForEvenWhenItCouldNotBeBuilt) {
  EXPECT_EQ(FailureOf("expect requested Stage02"),
            "t.txt:1: expect requested Stage02: no scene load was requested");
  engine.LoadScene("Stage02");  // no builder knows it: the load fails, "Test" stays active
  // The load is handled when a frame runs, so one step is needed before asking about the outcome.
  engine.Step(1.0 / 60);
  EXPECT_EQ(FailureOf("expect requested Stage02"), "");
  EXPECT_EQ(FailureOf("expect scene Test"), "");
  // Looks for a part of the message, since the full text may say more about the request.
  EXPECT_NE(FailureOf("expect requested Stage03").find("the last scene requested is \"Stage02\""),
            std::string::npos);
}

// With a probe in the scene, the lines that failed above for want of a stage controller now get
// real answers. The runner finds the probe through the component; the test hands it nothing.
TEST_F(ScriptRunnerTest, ExpectsAskTheScenesProbeWhenThereIsOne) {
  auto& probe = scene->Create("Controller").Add<FakeProbe>();
  probe.location = 4;
  probe.closeup = "Sc04_Lock";
  probe.items = {"item_coffee_01", "item_money_01"};
  probe.selected = "item_money_01";
  probe.message = "A coffee.";
  // Here the findings quote the probe's fields, so the values set above and the texts below must
  // change together.
  struct Case {
    const char* line;
    const char* found;
  };
  const Case cases[] = {
      {"expect location 4", ""},
      {"expect location 3", "location is 4"},
      {"expect closeup Sc04_Lock", ""},
      {"expect closeup none", "close-up \"Sc04_Lock\" is open"},
      {"expect item item_coffee_01", ""},
      {"expect item item_key_01", "the inventory holds [item_coffee_01, item_money_01]"},
      {"expect no-item item_key_01", ""},
      {"expect no-item item_money_01", "the inventory holds [item_coffee_01, item_money_01]"},
      {"expect selected item_money_01", ""},
      {"expect selected none", "\"item_money_01\" is selected"},
      {"expect text coffee", ""},
      {"expect text tea", "message is \"A coffee.\""},
      {"expect no-typing", ""},
      {"expect typing", "the message window is not typing (it shows \"A coffee.\" in full)"},
      {"move 11", "no location 11"},
      {"enter Keyboard", "no lock panel named Pad"},
  };
  for (const Case& c : cases) {
    const std::string want =
        *c.found ? std::string("t.txt:1: ") + c.line + ": " + c.found : std::string();
    EXPECT_EQ(FailureOf(c.line), want) << c.line;
  }
  // The probe is the live component, so clearing its fields changes what the next script reads.
  // Empty strings and an empty list must give wording of their own and not empty quotes or
  // brackets.
  probe.closeup.clear();
  probe.items.clear();
  probe.selected.clear();
  EXPECT_EQ(FailureOf("expect closeup Sc04_Lock"),
            "t.txt:1: expect closeup Sc04_Lock: no close-up is open");
  EXPECT_EQ(FailureOf("expect item item_coffee_01"),
            "t.txt:1: expect item item_coffee_01: the inventory is empty");
  EXPECT_EQ(FailureOf("expect selected item_coffee_01"),
            "t.txt:1: expect selected item_coffee_01: no item is selected");
  // 7 is within the fake's limit of 10, and moved_to shows that the number arrived unchanged.
  EXPECT_EQ(FailureOf("move 7"), "");
  EXPECT_EQ(probe.moved_to, 7);
  probe.typing = true;
  // A half-typed message: the text so far is quoted in the failure, so a reader can see how far
  // the typing had come.
  probe.message = "A cof";
  EXPECT_EQ(FailureOf("expect typing"), "");
  EXPECT_EQ(FailureOf("expect no-typing"),
            "t.txt:1: expect no-typing: the message window is still typing (\"A cof\" so far)");
  probe.typing = false;
  // Not typing and no text at all is worded "shows nothing", apart from the case above where the
  // text stands in full.
  probe.message.clear();
  EXPECT_EQ(FailureOf("expect typing"),
            "t.txt:1: expect typing: the message window is not typing (it shows nothing)");
}

// The rows build on one another: a row without an action checks the state the previous rows left,
// so their order matters.
TEST_F(ScriptRunnerTest, ExpectMusicReadsTheEntryPlayingNow) {
  struct Step {
    // A plain function pointer is enough because these lambdas capture nothing; the audio is
    // passed in.
    void (*act)(HeadlessAudio&);
    const char* line;
    const char* found;  // "" for a pass
  };
  const Step steps[] = {
      {[](HeadlessAudio& a) { a.PlayMusic("stage"); }, "expect music stage", ""},
      {nullptr, "expect music title", "the music playing is \"stage\""},
      {nullptr, "expect music none", "the music playing is \"stage\""},
      {[](HeadlessAudio& a) { a.PauseAll(); }, "expect music stage",
       "\"stage\" is paused with all audio"},
      {[](HeadlessAudio& a) { a.ResumeAll(); }, "expect music stage", ""},
      {[](HeadlessAudio& a) { a.StopMusic(1); }, "expect music stage", "no music is playing"},
      {nullptr, "expect music none", ""},
  };
  for (const Step& st : steps) {
    // Acts on the same audio object the engine's platform points at, so the script sees the change
    // at once.
    if (st.act) st.act(audio);
    const std::string want =
        *st.found ? std::string("t.txt:1: ") + st.line + ": " + st.found : std::string();
    EXPECT_EQ(FailureOf(st.line), want) << st.line;
  }
}

// set-pref writes the save before the scene starts (SeedSave), each value with its key's type;
// run without the seeding, the step fails instead of writing too late.
TEST_F(ScriptRunnerTest, SetPrefSeedsTheSaveWithTypedValuesBeforeTheRun) {
  Script s;
  s.file = "t.txt";
  ASSERT_TRUE(ParseScript("set-pref LastStage 3\n"
                          "set-pref fade_min 1.5\n"
                          "set-pref get_money true\n"
                          "set-pref Hint2_0 unlock\n"
                          "expect pref LastStage 3\n",
                          s)
                  .empty());
  {
    // This runner skips the seeding on purpose. Its first step must fail and leave the key unset,
    // which the check on prefs confirms.
    ScriptRunner runner(engine, out);
    EXPECT_EQ(runner.Run(s).failure,
              "t.txt:1: set-pref LastStage 3: the save was not seeded before the scene started "
              "(SeedSave)");
    EXPECT_FALSE(prefs.HasKey("LastStage"));
  }
  // SeedSave reads the whole script and writes its set-pref values; Run on the same runner then
  // accepts those steps as done.
  ScriptRunner runner(engine, out);
  EXPECT_EQ(runner.SeedSave(s), "");
  // The type follows the key and not the look of the text: LastStage is an integer and fade_min a
  // float, while get_money keeps "true" as a string.
  EXPECT_TRUE(std::holds_alternative<int32_t>(prefs.values().at("LastStage")));
  EXPECT_EQ(prefs.GetInt("LastStage"), 3);
  EXPECT_TRUE(std::holds_alternative<float>(prefs.values().at("fade_min")));
  EXPECT_FLOAT_EQ(prefs.GetFloat("fade_min"), 1.5f);
  EXPECT_EQ(prefs.GetString("get_money"), "true");
  EXPECT_EQ(prefs.GetString("Hint2_0"), "unlock");
  const ScriptResult r = runner.Run(s);
  EXPECT_EQ(r.exit_code, 0) << r.failure;
  // The four set-pref lines count as passed steps along with the expect, which makes 5.
  EXPECT_EQ(r.steps_passed, 5);
}

TEST_F(ScriptRunnerTest, EnterTapsThePanelsKeysInOrderWithAGap) {
  auto& probe = scene->Create("Controller").Add<FakeProbe>();
  Object& k1 = Panel("Key_1", {-200, 0}, {100, 100});
  Object& k2 = Panel("Key_2", {0, 0}, {100, 100});
  // Key_1 appears twice, as in the code 121, so a key may be tapped again after another one.
  probe.keys = {&k1, &k2, &k1};
  const uint64_t before = engine.frame();
  EXPECT_EQ(Play("enter Pad 121\n").exit_code, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"Key_1:up", "Key_1:click", "Key_2:up", "Key_2:click",
                                           "Key_1:up", "Key_1:click"}));
  // A tap takes 2 frames and a gap of 0.25 s at 60 frames a second takes 15, with gaps between
  // taps and none after the last: 6 + 30 = 36.
  EXPECT_EQ(engine.frame() - before, 3u * 2 + 2u * 15);  // three taps, two gaps of 0.25 s
  k2.SetActive(false);
  // Keys are checked as they are reached: Key_1 is tapped before the hidden Key_2 stops the step,
  // hence "after 1 keys".
  EXPECT_EQ(FailureOf("enter Pad"),
            "t.txt:1: enter Pad: key \"Key_2\" of panel Pad is hidden (after 1 keys)");
}

TEST_F(ScriptRunnerTest, SettleWaitsForTheTweensAndTimesOut) {
  Object& o = scene->Create("Door");
  auto& t = o.Add<Tween>(TweenKind::Alpha);
  t.SetFrom(0.f);
  t.SetTo(1.f);
  t.duration = 2;
  engine.Step(ScriptRunner::kFrame);  // the scene starts
  // Started after the scene's first step, so the two seconds begin here.
  t.PlayFromStart();
  // The failed settle has still run one second of frames, so the next one has just the second half
  // of the tween to wait for and fits its limit.
  EXPECT_EQ(FailureOf("settle 1"), "t.txt:1: settle 1: still busy after 1 s: 1 tween(s) playing");
  EXPECT_EQ(FailureOf("settle 2"), "");
  EXPECT_FALSE(t.playing());
  EXPECT_FLOAT_EQ(o.alpha, 1.f);
}

// until runs frames until its check holds, and no further; past its limit it fails with what the
// check last found.
TEST_F(ScriptRunnerTest, UntilRunsFramesUntilTheCheckHolds) {
  Object& o = scene->Create("Door");
  auto& t = o.Add<Tween>(TweenKind::Alpha);
  t.SetFrom(0.f);
  t.SetTo(1.f);
  t.duration = 1;
  engine.Step(ScriptRunner::kFrame);  // the scene starts
  t.PlayFromStart();
  // The alpha rises from 0 to 1 in one second, so after 0.25 s it stands at 0.25, and the failure
  // quotes that last reading and not the first.
  EXPECT_EQ(FailureOf("until 0.25 expect lit Door"),
            "t.txt:1: until 0.25 expect lit Door: still not so after 0.25 s: \"Door\" is drawn "
            "at alpha 0.25");
  const uint64_t before = engine.frame();
  EXPECT_EQ(FailureOf("until 5 expect lit Door"), "");
  // Lit is above half: about a quarter of a second more, not the five seconds allowed.
  EXPECT_LE(engine.frame() - before, 20u);
  // A tween still under way shows that until stopped at the check and did not wait for rest as
  // settle does.
  EXPECT_TRUE(t.playing());
  EXPECT_EQ(FailureOf("until 5 expect lit Door"), "") << "a check that holds runs no frame";
}

TEST_F(ScriptRunnerTest, SettleAsksTheProbeAndWaitsForAPendingSceneChange) {
  auto& probe = scene->Create("Controller").Add<FakeProbe>();
  // No tween is playing, so the probe's text alone keeps settle from finishing.
  probe.busy = "event mode";
  EXPECT_EQ(FailureOf("settle 0.5"), "t.txt:1: settle 0.5: still busy after 0.5 s: event mode");
  probe.busy.clear();
  engine.LoadScene("Elsewhere");  // no builder: the load is refused at the end of the frame
  // A pending scene change counts as busy too. The refused load ends it within the half second, so
  // settle passes even though the scene did not change.
  EXPECT_EQ(FailureOf("settle 0.5"), "");
  EXPECT_FALSE(engine.scene_change_pending());
  // The finding adds why the last load failed, which tells a refused load from one that was not
  // asked for.
  EXPECT_EQ(FailureOf("expect scene Elsewhere"),
            "t.txt:1: expect scene Elsewhere: active scene is \"Test\" (last load of "
            "\"Elsewhere\": no scene builder)");
}

TEST_F(ScriptRunnerTest, DragMovesThePointerOverSeveralFramesThenReleases) {
  Object& knob = Panel("Knob", {0, 0}, {100, 100});
  // Turns on recording of drag positions for this object alone.
  knob.Get<Recorder>()->drags = &drags;
  EXPECT_EQ(Play("drag Knob 540 1460\n").exit_code, 0);
  // The drag starts at the knob in the middle, y 960, and ends at 1460. It must arrive in several
  // strictly rising moves and finish exactly on the target. The knob goes on receiving them after
  // the pointer has left its 100-unit area.
  ASSERT_GE(drags.size(), 5u);
  for (size_t i = 1; i < drags.size(); ++i) EXPECT_GT(drags[i].y, drags[i - 1].y);
  EXPECT_FLOAT_EQ(drags.back().y, 1460);
  EXPECT_FALSE(engine.pointer().held);
  EXPECT_EQ(log, (std::vector<std::string>{"Knob:up"}));  // released away from it: no click
}

TEST_F(ScriptRunnerTest, ExpectSoundReadsWhatThePreviousStepPlayed) {
  Object& bell = ButtonFor("Bell", "BtnRing", {0, 0});
  // A second action on the same button, beside the one that logs, so one press both logs and plays
  // the sound.
  bell.Get<Button>()->on_click.Add(
      {"Audio", "Play", "bell_01", [this] { audio.Play("bell_01"); }, {}});
  // Checks do not replace the record of the previous step: the second expect sound still hears the
  // press, although two checks lie between.
  EXPECT_EQ(Play("press BtnRing\nexpect sound bell_01\nexpect shown Bell\nexpect sound bell_01\n")
                .exit_code,
            0);
  // A wait is a step of its own, so after it the sound of the press no longer counts.
  ScriptResult r = Play("press BtnRing\nwait 0.1\nexpect sound bell_01\n");
  EXPECT_EQ(r.failure, "t.txt:3: expect sound bell_01: no sound played in the previous step");
  // Played from outside before the script starts, and still heard by its first line. The press
  // then replaces it, so the last line finds bell_01 alone.
  audio.Play("chime");
  r = Play("expect sound chime\npress BtnRing\nexpect sound door_01\n");
  EXPECT_EQ(r.failure, "t.txt:3: expect sound door_01: the previous step played [bell_01]");
}

// The log and wait lines passed before the failure, giving 2 steps. The empty click log and the
// bare "one" in the output prove that neither the tap nor the last log line ran.
TEST_F(ScriptRunnerTest, AFailingStepStopsTheScriptAndLaterStepsDoNotRun) {
  Thing("Lamp");
  ScriptResult r = Play("log one\nwait 0.5\nexpect shown Ghost\ntap Lamp\nlog never\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.steps_passed, 2);
  EXPECT_EQ(r.failure, "t.txt:3: expect shown Ghost: no object named \"Ghost\" in scene Test");
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(out.str(), "one\n");
}

TEST_F(ScriptRunnerTest, APassingScriptCountsItsStepsAndWaitAdvancesTheClock) {
  const double t0 = engine.time();
  ScriptResult r = Play("log hello\nwait 1.5\ndump\n");
  EXPECT_EQ(r.exit_code, 0);
  // Log and dump take no game time, so the whole 1.5 s comes from the wait. The tolerance is for
  // rounding in the sum of many small frames.
  EXPECT_NEAR(engine.time() - t0, 1.5, 1e-9);
  EXPECT_NE(out.str().find("hello\n"), std::string::npos);
  EXPECT_NE(out.str().find("scene Test:"), std::string::npos);
  EXPECT_NE(out.str().find("3 steps passed\n"), std::string::npos);
}

TEST_F(ScriptRunnerTest, DumpPrintsTheShownPartOfTheTree) {
  Object& room = scene->Create("Room");
  room.CreateChild("Chair").local_position = {1, 2, 0};
  // Hidden children are left out of the dump together with their names, so its absence from the
  // output is checked as well.
  room.CreateChild("Ghost").SetActive(false);
  EXPECT_EQ(Play("dump Room\n").exit_code, 0);
  EXPECT_NE(out.str().find("  Chair (1, 2, 0)"), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("Ghost"), std::string::npos) << out.str();
  EXPECT_EQ(FailureOf("dump Nobody"),
            "t.txt:1: dump Nobody: no object named \"Nobody\" in scene Test");
}

TEST_F(ScriptRunnerTest, NetworkSetsWhatTheHostReportsWithoutRunningAFrame) {
  // The fixture's platform has no host, so this test builds a second engine that shares the
  // fixture's audio and prefs and adds one.
  HeadlessHost host;
  Engine online{Platform{.audio = &audio, .prefs = &prefs, .host = &host}};
  online.AdoptScene(std::make_unique<Scene>(online, "Test"));
  Script s;
  s.file = "t.txt";
  ASSERT_TRUE(ParseScript("network off\n", s).empty());
  ScriptRunner runner(online, out);
  ASSERT_TRUE(host.Facts().network_reachable);
  EXPECT_EQ(runner.Run(s).exit_code, 0);
  EXPECT_FALSE(host.Facts().network_reachable);
  // The step changes what the host reports and runs no frame, so the counter is still 0.
  EXPECT_EQ(online.frame(), 0u);
  ASSERT_TRUE(ParseScript("network on\n", s).empty());
  EXPECT_EQ(runner.Run(s).exit_code, 0);
  EXPECT_TRUE(host.Facts().network_reachable);

  // Without a host there is nothing to tell, and the step says so.
  EXPECT_NE(FailureOf("network off").find("no host"), std::string::npos);
}

// The web-view and opened-address checks read the platform: the shown web view in front and the
// host's record of the addresses it was asked to open.
TEST(ScriptRunnerPlatformChecks, ExpectWebViewAndOpenedReadThePlatform) {
  // Stands in for the platform's web views with a single view the test drives itself. Create gives
  // nothing because the engine is not asked to open one here.
  struct FrontOnly : WebViews {
    RecordingWebView view;
    std::unique_ptr<WebView> Create() override { return nullptr; }
    // A loaded view is not in front until it is shown, so loading an address alone must still
    // satisfy expect no-webview.
    const WebView* FrontView() const override { return view.Shown() ? &view : nullptr; }
  } views;
  HeadlessHost host;
  ServiceConfig services;
  // The hosts include their ports, so a filled-in address must carry the port too.
  services.app_host = "app.example:9";
  services.content_host = "content.example:8443";
  Engine engine{Platform{.host = &host, .webviews = &views, .services = &services}};
  engine.AdoptScene(std::make_unique<Scene>(engine, "Test"));
  std::ostringstream out;
  // Does the work of FailureOf for this test's own engine, which has the host, views and services
  // the fixture lacks.
  auto failure = [&](const std::string& line) {
    Script s;
    s.file = "t.txt";
    EXPECT_TRUE(ParseScript(line + "\n", s).empty()) << line;
    ScriptRunner runner(engine, out);
    return runner.Run(s).failure;
  };
  struct Step {
    // A std::function and not a plain pointer, because the actions capture the local views and
    // host.
    std::function<void()> act;
    const char* line;
    const char* found;  // "" for a pass
  };
  const Step steps[] = {
      {nullptr, "expect no-webview", ""},
      {nullptr, "expect webview https://a.example/p", "no web view is shown"},
      {[&] { views.view.Load("https://a.example/p"); }, "expect no-webview", ""},
      {[&] { views.view.Show(0); }, "expect webview https://a.example/p", ""},
      {nullptr, "expect webview https://a.example/q",
       "the web view shown is at \"https://a.example/p\""},
      {nullptr, "expect no-webview", "a web view is shown at \"https://a.example/p\""},
      {nullptr, "expect no-opened", ""},
      {nullptr, "expect opened https://b.example/", "the device was asked to open nothing"},
      {[&] { host.OpenUrl("https://b.example/"); }, "expect opened https://b.example/", ""},
      {nullptr, "expect opened https://c.example/",
       "the device was asked to open [https://b.example/]"},
      {nullptr, "expect no-opened", "the device was asked to open [https://b.example/]"},
      // The configured hosts fill in "{app_host}" and "{content_host}".
      {[&] { host.OpenUrl("https://content.example:8443/x?a={app_host}"); },
       "expect opened https://{content_host}/x?a={app_host}",
       "the device was asked to open [https://b.example/, "
       "https://content.example:8443/x?a={app_host}]"},
      {[&] { views.view.Load("https://app.example:9/p"); }, "expect webview https://{app_host}/p",
       ""},
  };
  for (const Step& st : steps) {
    // A row without an action checks the state as the rows before it left it.
    if (st.act) st.act();
    const std::string want =
        *st.found ? std::string("t.txt:1: ") + st.line + ": " + st.found : std::string();
    EXPECT_EQ(failure(st.line), want) << st.line;
  }
}

}  // namespace
}  // namespace qm
