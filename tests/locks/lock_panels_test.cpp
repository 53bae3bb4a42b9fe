// Lock panels: the toggle, number and letter families on their own, the stage-side
// feeds through a small test stage built from a scene file, configuration errors, and the keys a
// walkthrough's `enter PANEL [TEXT]` taps, tapped through the engine until `clear` runs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/registrations.h"
#include "app/stage_probe.h"
#include "automation/script.h"
#include "automation/script_runner.h"
#include "backends/headless/headless_audio.h"
#include "backends/headless/memory_prefs.h"
#include "core/btn_manager.h"
#include "core/stage_controller.h"
#include "engine/debug.h"
#include "engine/engine.h"
#include "engine/graphics.h"
#include "engine/sprite_switcher.h"
#include "engine/tap_area.h"
#include "loader/binder.h"
#include "loader/component_registry.h"
#include "loader/content_library.h"
#include "locks/letter_panel.h"
#include "locks/lock_feeds.h"
#include "locks/number_panel.h"
#include "locks/toggle_panel.h"

namespace qm {
namespace {

// Tests lock panels at three depths. CodeScene builds panels in code and calls them directly.
// LockStage, built from LockSceneYaml, adds the stage: a tap runs a button call, the call goes
// through a feed to the panel, and the panel's result calls back into the stage, which logs it
// with its time. The walkthrough tests let StageProbe work out the keys and ScriptRunner tap them.
// Time is counted in engine steps of a 60th of a second, and errors gather in one list that
// ErrorCapture empties and fills.
constexpr double kDt = 1.0 / 60;

// Every error line that reached the log while a test ran.
std::vector<std::string>& Errors() {
  // Static because the sink is a plain function and has no object to write into.
  static std::vector<std::string> lines;
  return lines;
}
void CaptureErrors(std::string_view level, std::string_view text) {
  // Leaving out the first letter matches both "Error" and "error" as the level.
  if (level.find("rror") != std::string_view::npos) Errors().emplace_back(text);
}
// Collects errors for as long as it lives. It must be declared before the scene is adopted or
// built, since the panels report bad configuration at that moment; the destructor takes the sink
// away again so that later tests do not write here.
struct ErrorCapture {
  ErrorCapture() {
    Errors().clear();
    Debug::SetSink(&CaptureErrors);
  }
  ~ErrorCapture() { Debug::SetSink(nullptr); }
  size_t Count(std::string_view part) const {
    size_t n = 0;
    // Adds a bool per line, so a line counts once however often the part occurs in it.
    for (const auto& l : Errors()) n += l.find(part) != std::string::npos;
    return n;
  }
};

// ---------------------------------------------------------------------------------------------
// Panels built in code, on their own.

struct CodeScene {
  // The engine is given pointers to audio and prefs, so both are declared before it and destroyed
  // after it. The order of these members matters.
  HeadlessAudio audio;
  MemoryPrefs prefs;
  Engine engine{Platform{.audio = &audio, .prefs = &prefs}};
  std::unique_ptr<Scene> pending = std::make_unique<Scene>(engine, "Panels");
  // Not owned: set by Adopt, null until then.
  Scene* scene = nullptr;

  // Objects can be added only until Adopt, which moves `pending` away and leaves it null.
  Object& Obj(std::string name, Space space = Space::UI) {
    return pending->Create(std::move(name), space);
  }
  void Adopt() { scene = &engine.AdoptScene(std::move(pending)); }
  void Seconds(double t) {
    // The added 0.5 rounds to the nearest frame. Without it a product such as 0.2 * 60 that came
    // out a little under 12 would lose a step.
    for (int i = 0, n = static_cast<int>(t * 60 + 0.5); i < n; ++i) engine.Step(kDt);
  }
};

// `count` elements, each with a sprite and a sprite switcher of `states` frames.
template <class P>
P& MakeToggle(CodeScene& cs, int count, int states, const std::string& answer,
              std::vector<std::string>* log = nullptr) {
  // The caller still has to call Adopt. Before that it may change fields such as mode or
  // autocheck, which is how the tests vary the panel this builds.
  Object& panel = cs.Obj("Toggle");
  auto& p = panel.Add<P>();
  for (int i = 0; i < count; ++i) {
    Object& e = cs.Obj("Element" + std::to_string(i));
    e.Add<Sprite>();
    auto& sw = e.Add<SpriteController>();
    for (int s = 0; s < states; ++s) sw.sprites.push_back("frame" + std::to_string(s));
    // A solved panel switches these off, which the check test looks for.
    e.Add<TapArea2D>();
    p.input_objs.push_back(&e);
  }
  // The number of states, not the highest value: 4 means 0 to 3.
  p.input_max = states;
  p.answer_text = answer;
  // Without a log the results have no handlers, which suits tests that look only at values.
  if (log) {
    p.clear.Add({"Test", "Clear", "", [log] { log->push_back("clear"); }, {}});
    p.faild.Add({"Test", "Faild", "", [log] { log->push_back("faild"); }, {}});
  }
  return p;
}

TEST(TogglePanel, ElementCyclesThroughItsStatesAndBackToZero) {
  CodeScene cs;
  auto& p = MakeToggle<St01_Input>(cs, 1, 4, "0");
  cs.Adopt();
  // Found as SpriteSwitcher although a SpriteController was added.
  auto* sw = p.input_objs[0]->Get<SpriteSwitcher>();
  struct Case {
    int taps;
    int value;
  };
  // With four states the fourth tap returns to 0 and the fifth gives 1.
  const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {5, 1}};
  for (const Case& c : cases) {
    // The rows share one panel, so each starts from zero.
    p.TenkeyReset();
    for (int i = 0; i < c.taps; ++i) p.ToggleInput(0);
    EXPECT_EQ(p.input_num[0], c.value) << c.taps << " taps";
    EXPECT_EQ(sw->GetNowSpriteNum(), c.value) << c.taps << " taps";
  }
}

TEST(TogglePanel, LockTextConcatenatesDecimalValues) {
  struct Case {
    std::vector<int> values;
    std::string text;
  };
  // There is no separator: 1 and 12 give "112", which 11 and 2 would give too. Thirteen states
  // allow the values 0 to 12.
  const Case cases[] = {
      {{1, 12}, "112"}, {{3, 0, 7}, "307"}, {{0, 0}, "00"}, {{10, 0}, "100"}, {{12, 12}, "1212"}};
  for (const Case& c : cases) {
    CodeScene cs;
    auto& p = MakeToggle<St02_Input>(cs, static_cast<int>(c.values.size()), 13, c.text);
    cs.Adopt();
    for (size_t i = 0; i < c.values.size(); ++i)
      for (int t = 0; t < c.values[i]; ++t) p.ToggleInput(static_cast<int>(i));
    EXPECT_EQ(p.LockText(), c.text);
  }
}

TEST(TogglePanel, SplitTextFindsOneValuePerElement) {
  struct Case {
    int elements;
    int states;
    std::string text;
    std::optional<std::vector<int>> values;
  };
  // "112" would also split into 11 and 2; the expected reading takes the shorter first value.
  // "012" has one reading, 0 and 12, because 01 has a leading zero. "0012" has none, as it needs
  // either 00 or 012.
  const Case cases[] = {
      {2, 13, "112", std::vector<int>{1, 12}},
      {3, 10, "307", std::vector<int>{3, 0, 7}},
      {2, 13, "1212", std::vector<int>{12, 12}},
      {2, 4, "34", std::nullopt},  // 4 is no state of 0..3
      {2, 13, "01", std::vector<int>{0, 1}},
      {2, 13, "012", std::vector<int>{0, 12}},
      {2, 13, "0012", std::nullopt},  // no leading zeros
      {2, 4, "1", std::nullopt},      // too short
      {2, 4, "1a", std::nullopt},
  };
  for (const Case& c : cases) {
    CodeScene cs;
    // The panel is not adopted: the split needs only the number of elements and states.
    auto& p = MakeToggle<St07_Input>(cs, c.elements, c.states, "");
    EXPECT_EQ(p.SplitText(c.text), c.values) << c.text;
  }
}

TEST(TogglePanel, CheckRunsFaildKeepingValuesOrClearsForGood) {
  CodeScene cs;
  std::vector<std::string> log;
  auto& p = MakeToggle<St01_Input>(cs, 2, 4, "21", &log);
  cs.Adopt();
  // One tap gives "10" against the answer "21", hence the failure. The values stay, so one more
  // tap on each element is enough to reach "21".
  p.ToggleInput(0);
  p.ToggleCheck();
  EXPECT_EQ(log, std::vector<std::string>{"faild"});
  EXPECT_EQ(p.LockText(), "10");  // the values stay
  p.ToggleInput(0);
  p.ToggleInput(1);
  p.ToggleCheck();
  EXPECT_EQ(log, (std::vector<std::string>{"faild", "clear"}));
  EXPECT_TRUE(p.clear_flg);
  for (Object* e : p.input_objs) EXPECT_FALSE(e->Get<TapArea2D>()->enabled);
  // Once solved, neither the method nor the check key reports again, so the stage cannot run its
  // opening twice.
  p.ToggleCheck();
  p.ToggleInput(TogglePanel::kCheckKey);
  EXPECT_EQ(log.size(), 2u) << "a solved panel checks no more";
}

TEST(TogglePanel, AutocheckChecksAfterEveryTapAndKeys100And101) {
  CodeScene cs;
  std::vector<std::string> log;
  auto& p = MakeToggle<St08_Input_01>(cs, 2, 3, "11", &log);
  p.autocheck = true;
  cs.Adopt();
  // The sequence goes "10" faild, reset to "00" with no check, check key on "00" faild, then "10"
  // faild and "11" clear. With autocheck every tap on the way to an answer of several elements
  // fails first.
  p.ToggleInput(0);
  EXPECT_EQ(log, std::vector<std::string>{"faild"});
  p.ToggleInput(TogglePanel::kResetKey);
  EXPECT_EQ(p.LockText(), "00");
  EXPECT_EQ(log.size(), 1u) << "a reset does not check";
  p.ToggleInput(TogglePanel::kCheckKey);
  EXPECT_EQ(log.size(), 2u);
  p.ToggleInput(0);
  p.ToggleInput(1);
  EXPECT_EQ(log.back(), "clear");
}

TEST(TogglePanel, ModesShowTheStateValue) {
  const std::vector<Vec3> transforms = {{1, 2, 3}, {4, 5, 6}};
  const std::vector<Color> colours = {{1, 0, 0, 1}, {0, 1, 0, 1}};
  struct Case {
    const char* what;
    TogglePanel::Mode mode;
    bool y_only;  // St05_Input
    Vec3 position;
    Vec3 rotation;
    Color color;
  };
  const Vec3 start{9, 9, 9};
  // One tap leads to state 1, so each mode uses the second entry of its table. What a mode does
  // not drive keeps its starting value; St05_Input takes 5 for y and leaves x and z at 9.
  const Case cases[] = {
      {"Color", TogglePanel::Mode::Color, false, start, {}, colours[1]},
      {"Position", TogglePanel::Mode::Position, false, {4, 5, 6}, {}, Color::White()},
      {"Position, y only", TogglePanel::Mode::Position, true, {9, 5, 9}, {}, Color::White()},
      {"Rotation", TogglePanel::Mode::Rotation, false, start, {4, 5, 6}, Color::White()},
  };
  for (const Case& c : cases) {
    CodeScene cs;
    // The two calls return pointers to different panel types. The cast makes one of them a
    // TogglePanel pointer, so that the conditional has a common type.
    TogglePanel* p = c.y_only ? static_cast<TogglePanel*>(&MakeToggle<St05_Input>(cs, 1, 2, "1"))
                              : &MakeToggle<St01_Input>(cs, 1, 2, "1");
    p->mode = c.mode;
    p->change_transform = transforms;
    p->change_color = colours;
    Object& e = *p->input_objs[0];
    e.local_position = start;
    e.Get<Sprite>()->color = Color::White();
    cs.Adopt();
    p->ToggleInput(0);
    EXPECT_EQ(e.local_position, c.position) << c.what;
    EXPECT_EQ(e.local_rotation, c.rotation) << c.what;
    EXPECT_EQ(e.Get<Sprite>()->color, c.color) << c.what;
  }
}

TEST(TogglePanel, ConfigurationErrorsAreReportedOnceAndIgnored) {
  struct Case {
    const char* what;
    int states;
    TogglePanel::Mode mode;
    size_t colours;
    int key;
    const char* reported;
  };
  // Two elements accept the keys 0 and 1. In the last row one colour covers state 0 alone, so the
  // first tap reaches a state with no entry.
  const Case cases[] = {
      {"key outside the elements", 3, TogglePanel::Mode::Sprite, 0, 2, "key 2 is outside the 2"},
      {"negative key", 3, TogglePanel::Mode::Sprite, 0, -1, "key -1 is outside"},
      {"input_max below 1", 0, TogglePanel::Mode::Sprite, 0, 0, "input_max is 0"},
      {"state without a colour", 3, TogglePanel::Mode::Color, 1, 0,
       "state 1 has no entry in change_color"},
  };
  for (const Case& c : cases) {
    ErrorCapture errors;
    CodeScene cs;
    auto& p = MakeToggle<St01_Input>(cs, 2, c.states, "00");
    p.mode = c.mode;
    p.change_color.assign(c.colours, Color::White());
    cs.Adopt();
    // The same key twice must give one report, or a bad key would add a line to the log at every
    // tap.
    p.ToggleInput(c.key);
    p.ToggleInput(c.key);
    EXPECT_EQ(errors.Count(c.reported), 1u) << c.what;
    // Equal counts mean that every logged line names the panel's type and object.
    EXPECT_EQ(errors.Count("St01_Input on 'Toggle'"), Errors().size()) << c.what;
  }
}

// --- number panels ---

template <class P>
P& MakeNumber(CodeScene& cs, int max, const std::string& answer, bool autocheck,
              std::vector<std::string>* log) {
  // Makes one marker per digit, all unlit. Tests that want a mismatch change input_max after this
  // returns.
  Object& panel = cs.Obj("Number");
  auto& p = panel.Add<P>();
  for (int i = 0; i < max; ++i) {
    Object& m = cs.Obj("Marker" + std::to_string(i));
    m.SetActive(false);
    p.display_num.push_back(&m);
  }
  p.input_max = max;
  p.answer_text = answer;
  p.autocheck = autocheck;
  // Each result notes the lit markers it sees, so the order of reset and report shows.
  auto lit = [&p] {
    int n = 0;
    for (Object* m : p.display_num) n += m->active_self();
    return std::to_string(n);
  };
  // The handlers hold `lit` and call it when the result runs. "faild lit=0" therefore shows that
  // the panel was emptied before it reported, "faild lit=4" that it was not.
  p.clear.Add({"Test", "Clear", "", [log, lit] { log->push_back("clear lit=" + lit()); }, {}});
  p.faild.Add({"Test", "Faild", "", [log, lit] { log->push_back("faild lit=" + lit()); }, {}});
  return p;
}

int Lit(const NumberPanel& p) {
  int n = 0;
  for (Object* m : p.display_num) n += m->active_self();
  return n;
}

TEST(NumberPanel, FullEntryIgnoresFurtherDigitsAndTheCheckKeyComparesIt) {
  struct Case {
    std::vector<int> keys;
    std::string entry;
    int lit;
    std::string result;
  };
  // 100 is the check key and 101 the reset key. In the first row the 5 comes after four digits and
  // is dropped; in the second the 5 is taken fourth and the right digit 4 comes too late. A check
  // on "12" does not wait for a full entry but fails.
  const Case cases[] = {
      {{1, 2, 3, 4, 5, 100}, "1234", 4, "clear lit=4"},
      {{1, 2, 3, 5, 4, 100}, "1235", 4, "faild lit=4"},
      {{1, 2, 100}, "12", 2, "faild lit=2"},
      {{1, 2, 101, 1, 2, 3, 4, 100}, "1234", 4, "clear lit=4"},
  };
  for (const Case& c : cases) {
    CodeScene cs;
    std::vector<std::string> log;
    auto& p = MakeNumber<St03_Input_01>(cs, 4, "1234", false, &log);
    cs.Adopt();
    for (int k : c.keys) p.TenkeyInput(k);
    EXPECT_EQ(p.input_text, c.entry);
    EXPECT_EQ(p.input_cnt, static_cast<int>(c.entry.size()));
    EXPECT_EQ(Lit(p), c.lit);
    // Without autocheck the fourth digit reports nothing; the single result comes from the check
    // key.
    EXPECT_EQ(log, std::vector<std::string>{c.result});
  }
}

TEST(NumberPanel, AutocheckClearsAWrongEntryBeforeTheFailureButKeepsARightOne) {
  struct Case {
    std::string typed;
    std::string result;
    std::string entry_after;
  };
  // The fourth digit starts the check by itself. A wrong entry is emptied before faild runs, so
  // the player can type again at once, while a right one stays lit.
  const Case cases[] = {
      {"9999", "faild lit=0", ""},
      {"1234", "clear lit=4", "1234"},
  };
  for (const Case& c : cases) {
    CodeScene cs;
    std::vector<std::string> log;
    auto& p = MakeNumber<St04_Input>(cs, 4, "1234", true, &log);
    cs.Adopt();
    for (char ch : c.typed) p.TenkeyInput(ch - '0');
    EXPECT_EQ(log, std::vector<std::string>{c.result}) << c.typed;
    EXPECT_EQ(p.input_text, c.entry_after) << c.typed;
  }
}

TEST(NumberPanel, TooFewMarkersAndNonDigitKeysAreReportedAndSurvived) {
  ErrorCapture errors;
  CodeScene cs;
  std::vector<std::string> log;
  auto& p = MakeNumber<St03_Input_01>(cs, 2, "123", false, &log);
  // Raised after MakeNumber made two markers, so that the third digit has none to light.
  p.input_max = 3;  // three digits, two markers
  cs.Adopt();
  EXPECT_EQ(errors.Count("display_num has 2 markers for 3 digits"), 1u);
  // The third digit is stored although nothing lights for it, so "123" is complete with two
  // markers lit. 42 is neither a digit nor one of the two command keys.
  for (int k : {1, 2, 3, 42}) p.TenkeyInput(k);
  EXPECT_EQ(p.input_text, "123");
  EXPECT_EQ(Lit(p), 2);
  EXPECT_EQ(errors.Count("key 42 is no digit"), 1u);
  EXPECT_EQ(errors.Count("display_num has 2 markers"), 1u) << "once, not per key";
}

// --- letter panels ---

TEST(LetterPanel, KeyTextLosesTrailingSpacesIdeographicSpacesAndLineFeeds) {
  struct Case {
    std::string key;
    std::string appended;
  };
  // E3 80 80 is the ideographic space in UTF-8. Only the end is trimmed, through any mix of the
  // three kinds, so the leading space of " A" and the inner one of "A B " stay. A key of nothing
  // but spaces adds nothing.
  const Case cases[] = {
      {"A", "A"},
      {"A ", "A"},
      {"A\xE3\x80\x80", "A"},
      {"A\n", "A"},
      {"A \n\xE3\x80\x80 ", "A"},
      {" A", " A"},
      {"A B ", "A B"},
      {"\xE3\x81\x82\xE3\x80\x80", "\xE3\x81\x82"},  // あ + ideographic space
      {"   ", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(LetterPanel::TrimKeyText(c.key), c.appended) << c.key;
}

// Holds one keyboard, its entry label and its results. Make must run once before Type, as `p` is
// null until then. The handlers capture `this`, so the struct must not be copied or moved after
// Make.
struct Letters {
  CodeScene cs;
  std::vector<std::string> log;
  LetterPanel* p = nullptr;
  template <class P>
  void Make(bool reset_flg) {
    Object& o = cs.Obj("Keyboard");
    auto& k = o.Add<P>();
    Object& l = cs.Obj("Entry");
    k.input_label = &l.Add<Label>();
    // Shown in place of an entry until the first key, and looks like one to TextCheck: a check
    // with no key typed compares "- - -" with the answers.
    k.init_text = "- - -";
    k.reset_flg = reset_flg;
    k.answer_text = {"CAT", "DOG"};
    k.clear.Add({"Test", "Clear", "", [this] { log.push_back("clear"); }, {}});
    // Reads the entry while faild runs, which shows whether a reset came before or after it. `p`
    // is set two lines below, before a handler can run.
    k.faild.Add({"Test", "Faild", "", [this] { log.push_back("faild " + p->Entry()); }, {}});
    p = &k;
    // Last, since the panel takes up its fields when adopted; the tests find the placeholder in
    // place without a step.
    cs.Adopt();
  }
  void Type(const std::vector<std::string>& keys) {
    for (const auto& k : keys) p->TextInput(k);
  }
};

TEST(LetterPanel, FirstKeyReplacesThePlaceholderAndResetFlgBringsItBack) {
  struct Case {
    bool reset_flg;
    std::string after_failure;
    bool placeholder;
  };
  // "COW" is wrong in both rows. With reset_flg the placeholder returns and init_flg is true
  // again, so the next key replaces it; without it the next key would be added to "COW".
  const Case cases[] = {{true, "- - -", true}, {false, "COW", false}};
  for (const Case& c : cases) {
    Letters t;
    t.Make<SoftKeyboard>(c.reset_flg);
    EXPECT_EQ(t.p->Entry(), "- - -");
    EXPECT_TRUE(t.p->init_flg);
    t.Type({"C "});
    EXPECT_EQ(t.p->Entry(), "C");
    EXPECT_FALSE(t.p->init_flg);
    t.Type({"O", "W\n"});
    t.p->TextCheck();
    EXPECT_EQ(t.log, std::vector<std::string>{"faild COW"}) << "faild sees the wrong entry";
    EXPECT_EQ(t.p->Entry(), c.after_failure);
    EXPECT_EQ(t.p->init_flg, c.placeholder);
  }
}

TEST(LetterPanel, EitherAcceptedAnswerOpens) {
  struct Case {
    std::vector<std::string> keys;
    std::string result;
  };
  // Any one of the answers opens, but the whole entry must match: "CATS" fails although it begins
  // with "CAT". The ideographic space on the G key is trimmed as the key is typed and does not
  // spoil "DOG".
  const Case cases[] = {
      {{"C", "A", "T"}, "clear"},
      {{"D", "O", "G\xE3\x80\x80"}, "clear"},
      {{"C", "A", "T", "S"}, "faild CATS"},
      {{}, "faild - - -"},  // a check with no key compares the placeholder
  };
  for (const Case& c : cases) {
    Letters t;
    t.Make<SoftKeyboard2>(false);
    t.Type(c.keys);
    t.p->TextCheck();
    EXPECT_EQ(t.log, std::vector<std::string>{c.result});
  }
}

TEST(LetterPanel, EachMemberPlaysItsKeySound) {
  struct Case {
    bool second;
    std::string sound;
  };
  for (const Case& c : {Case{false, "input_03"}, Case{true, "btn_tap"}}) {
    Letters t;
    if (c.second)
      t.Make<SoftKeyboard2>(false);
    else
      t.Make<SoftKeyboard>(false);
    // Empties the list of played sounds, so that the check below sees the key's sound alone.
    t.cs.audio.TakePlayed();
    t.Type({"A"});
    EXPECT_EQ(t.cs.audio.TakePlayed(), std::vector<std::string>{c.sound});
  }
}

// ---------------------------------------------------------------------------------------------
// A test stage built from a scene file: the members registered as the game registers them, the
// feeds run by a stage controller, and the walkthrough keys tapped through the engine.

class LockStage : public StageController {
 public:
  // The name used in the scene file, both as the component's type and before the dot in calls such
  // as `LockStage.Clear`.
  static constexpr std::string_view kTypeName = "LockStage";
  St01_Input* toggle = nullptr;  // direct feed (InputAction01)
  St05_Input* pushed = nullptr;  // pressed-key feed with delayed check (InputAction05)
  std::vector<Object*> push_keys;
  St03_Input_01* number = nullptr;  // pressed-key number feed (InputAction03), check key 100
  std::vector<Object*> number_keys;
  St06_Input* number6 = nullptr;  // pressed-key number feed (InputAction06), check key 5
  std::vector<Object*> number6_keys;
  // Each toggle panel has a feed of its own, because a feed keeps the check that is still pending.
  ToggleFeed feed;
  ToggleFeed feed5;
  // `log` and `at` grow together in Note: at[i] is the time of log[i].
  std::vector<std::string> log;  // results in order
  std::vector<double> at;        // the game time each ran at

  static void Bind(LockStage& s, Binder& b) {
    // Binds the inherited fields. `btn`, which the scene file sets, is not in the list below and
    // comes from here.
    GameManager::Bind(s, b);
    b.Ref("toggle", s.toggle);
    b.Ref("pushed", s.pushed);
    b.Ref("push_keys", s.push_keys);
    b.Ref("number", s.number);
    b.Ref("number_keys", s.number_keys);
    b.Ref("number6", s.number6);
    b.Ref("number6_keys", s.number6_keys);
  }
  std::string_view TypeName() const override { return kTypeName; }
  // Nothing happens by itself at the start, so what the log holds was caused by taps.
  Seq Start() override { return {}; }

  void Note(const std::string& what) {
    log.push_back(what);
    at.push_back(engine().scheduler().Now());
  }
  Seq Opening() {
    Note("opening");
    // Makes this a coroutine, the form in which Cleared takes the opening.
    co_return;
  }
  void InputClear01() {
    // Noted before the feed is told, so the log shows the clear ahead of the opening.
    Note("clear01");
    ToggleFeed::Cleared(*this, Opening(), "OpenLock");
  }
  void InputFaild01() {
    Note("faild01");
    ToggleFeed::Failed(*this);
  }
  void Clear(const std::string& arg) { Note("clear " + arg); }
  void Faild03() {
    Note("faild03");
    // Null leaves the panel as it is, so a wrong entry is still there after the failure.
    Run(NumberFeed::FaildEvent(*this, nullptr), "FaildEvent");
  }
  void Faild06() {
    Note("faild06");
    // Given the panel, the event empties its entry.
    Run(NumberFeed::FaildEvent(*this, number6), "FaildEvent");
  }
};

// The strings are the names that on_click, clear and faild use in the scene file.
// `{LockStage.InputAction01: 0}` arrives as the argument "0" and is turned into a number here;
// std::stoi throws if it is not one.
void RegisterLockStage(ComponentRegistry& r) {
  const std::string n(LockStage::kTypeName);
  r.Register<LockStage>(n);
  auto num = [](const std::string& a) { return std::stoi(a); };
  r.Method<LockStage>(n, "InputAction01", [num](LockStage& s, const std::string& a) {
    // The key goes to the feed, not straight to the panel, so that the sound, the tap limiters and
    // the delayed check are part of what is tested.
    s.feed.Input(s, *s.toggle, num(a));
  });
  r.Method<LockStage>(n, "InputAction05", [num](LockStage& s, const std::string& a) {
    s.feed5.PressedInput(s, *s.pushed, s.push_keys, num(a));
  });
  r.Method<LockStage>(n, "InputAction03", [num](LockStage& s, const std::string& a) {
    NumberFeed::Input(s, *s.number, s.number_keys, num(a));
  });
  r.Method<LockStage>(n, "InputAction06", [num](LockStage& s, const std::string& a) {
    NumberFeed::Input(s, *s.number6, s.number6_keys, num(a));
  });
  r.Method<LockStage>(n, "InputClear01",
                      [](LockStage& s, const std::string&) { s.InputClear01(); });
  r.Method<LockStage>(n, "InputFaild01",
                      [](LockStage& s, const std::string&) { s.InputFaild01(); });
  r.Method<LockStage>(n, "Clear", [](LockStage& s, const std::string& a) { s.Clear(a); });
  r.Method<LockStage>(n, "Faild", [](LockStage& s, const std::string& a) { s.Note("faild " + a); });
  r.Method<LockStage>(n, "Faild03", [](LockStage& s, const std::string&) { s.Faild03(); });
  r.Method<LockStage>(n, "Faild06", [](LockStage& s, const std::string&) { s.Faild06(); });
}

// A key on the UI plane at (x, y) that calls `call` with `arg`.
std::string Key(const std::string& name, int x, int y, const std::string& call,
                const std::string& arg, bool pressed_sprite = false) {
  // The six spaces make the key an entry of the `children:` list that was written last, so it has
  // to be added right after its panel's own children.
  std::string s = fmt::format("      - name: {}\n        position: [{}, {}]\n", name, x, y);
  // Starts hidden; the pressed-key feeds show it while the key is down.
  if (pressed_sprite) s += "        sprite: {name: pressed, visible: false}\n";
  s += "        tap2d: {size: [80, 80]}\n";
  std::string quoted;
  // A raw line feed would be folded away inside the quoted YAML string, so it is written as the
  // escape `\n` and read back as a line feed.
  for (char ch : arg) quoted += ch == '\n' ? std::string("\\n") : std::string(1, ch);
  // Doubled braces are literal ones in a fmt string.
  s += fmt::format("        button: {{on_click: [{{\"{}\": \"{}\"}}]}}\n", call, quoted);
  return s;
}

std::string Keys(const std::string& prefix, int y, const std::string& call, bool pressed,
                 std::vector<std::string>* names) {
  std::string s;
  // Keys are 80 wide and 100 apart, from -450 to 450, so no two overlap and a tap meets one key.
  // The names are added in digit order, which makes the index in the list equal to the digit.
  for (int d = 0; d <= 9; ++d) {
    s += Key(prefix + std::to_string(d), -450 + d * 100, y, call, std::to_string(d), pressed);
    names->push_back(prefix + std::to_string(d));
  }
  return s;
}

std::string LockSceneYaml() {
  std::vector<std::string> num_keys, num6_keys;
  std::string s = R"(scene: LockTest
objects:
  - name: BtnManager
    components: [{type: BtnManager}]
  - name: Toggle
    space: ui
    position: [0, 800]
    components:
      - type: St01_Input
        fields:
          mode: Sprite
          input_objs: [Toggle0, Toggle1]
          answer_text: "31"
          input_max: 4
          clear: [LockStage.InputClear01]
          faild: [LockStage.InputFaild01]
    children:
      - name: Toggle0
        position: [-100, 0]
        sprite: {name: t_0}
        sprites: [t_0, t_1, t_2, t_3]
        tap2d: {size: [80, 80]}
        button: {on_click: [{LockStage.InputAction01: 0}]}
      - name: Toggle1
        position: [100, 0]
        sprite: {name: t_0}
        sprites: [t_0, t_1, t_2, t_3]
        tap2d: {size: [80, 80]}
        button: {on_click: [{LockStage.InputAction01: 1}]}
  - name: Pushed
    space: ui
    position: [0, 500]
    components:
      - type: St05_Input
        fields:
          mode: Position
          input_objs: [Pushed/Bar0, Pushed/Bar1]
          change_transform: [[0, 0], [0, 40], [0, 80]]
          answer_text: "21"
          input_max: 3
          clear: [{LockStage.Clear: pushed}]
          faild: [{LockStage.Faild: pushed}]
    children:
      - {name: Bar0, position: [-300, 0]}
      - {name: Bar1, position: [300, 0]}
)";
  // Children of Pushed, by their indentation; the stage's references below are therefore written
  // `Pushed/PushKey0`.
  s += Key("PushKey0", -100, 0, "LockStage.InputAction05", "0", true);
  s += Key("PushKey1", 100, 0, "LockStage.InputAction05", "1", true);
  s += R"(  - name: Number
    space: ui
    position: [0, 200]
    components:
      - type: St03_Input_01
        fields:
          display_num: [Number/Mark0, Number/Mark1, Number/Mark2, Number/Mark3]
          answer_text: "4071"
          input_max: 4
          clear: [{LockStage.Clear: number}]
          faild: [LockStage.Faild03]
    children:
      - {name: Mark0, active: false}
      - {name: Mark1, active: false}
      - {name: Mark2, active: false}
      - {name: Mark3, active: false}
)";
  s += Keys("NumKey", 0, "LockStage.InputAction03", true, &num_keys);
  // The argument 100 is the check key, so this button ends the entry and adds no digit.
  s += Key("NumCheck", 0, -100, "LockStage.InputAction03", "100", true);
  s += R"(  - name: Number6
    space: ui
    position: [0, -200]
    components:
      - type: St06_Input
        fields:
          display_num: [Number6/Mark0, Number6/Mark1, Number6/Mark2]
          answer_text: "806"
          input_max: 3
          clear: [{LockStage.Clear: number6}]
          faild: [LockStage.Faild06]
    children:
      - {name: Mark0, active: false}
      - {name: Mark1, active: false}
      - {name: Mark2, active: false}
)";
  // There is no separate check button here: key 5 does the check for this panel, which is why its
  // answer, 806, has no 5.
  s += Keys("SixKey", 0, "LockStage.InputAction06", true, &num6_keys);
  s += R"(  - name: Letters
    space: ui
    position: [0, -600]
    components:
      - type: SoftKeyboard
        fields:
          input_label: Letters/Entry
          init_text: "???"
          reset_flg: true
          answer_text: [KITE, "SEA WIND"]
          clear: [{LockStage.Clear: letters}]
          faild: [{LockStage.Faild: letters}]
    children:
      - {name: Entry, position: [0, 150], label: {text: ""}}
)";
  // Covers the awkward keys: "E " is trimmed to E, " W" keeps its leading space and so supplies
  // the gap in "SEA WIND", and "IN" types two letters at once. There is no key for X, which a
  // later test relies on.
  const std::vector<std::pair<std::string, std::string>> letters = {
      {"K", "K"}, {"I", "I"}, {"T", "T"}, {"E", "E "},      {"S", "S"},    {"A", "A"},
      {"W", "W"}, {"N", "N"}, {"D", "D"}, {"SpaceW", " W"}, {"IN", "IN\n"}};
  // Eleven keys of width 80, 90 apart, run from -500 to 400 without overlap.
  int x = -500;
  for (const auto& [name, text] : letters) {
    s += Key("Letter" + name, x, 0, "SoftKeyboard.TextInput", text);
    x += 90;
  }
  s += "      - name: Enter\n        position: [0, -100]\n        tap2d: {size: [80, 80]}\n"
       "        button: {on_click: [SoftKeyboard.TextCheck]}\n";
  // The stage comes last and refers to the panels by name and to the keys by path.
  s += "  - name: Stage\n    components:\n      - type: LockStage\n        fields:\n"
       "          btn: BtnManager\n          toggle: Toggle\n          pushed: Pushed\n"
       "          push_keys: [Pushed/PushKey0, Pushed/PushKey1]\n          number: Number\n";
  auto list = [](const std::string& parent, const std::vector<std::string>& names) {
    std::string l = "[";
    // Leaves a comma after the last name, which a YAML flow list allows.
    for (const auto& n : names) l += parent + "/" + n + ", ";
    return l + "]";
  };
  // Added after the ten digits, so that these keep index equal to digit.
  num_keys.push_back("NumCheck");
  s += "          number_keys: " + list("Number", num_keys) + "\n";
  s += "          number6: Number6\n          number6_keys: " + list("Number6", num6_keys) + "\n";
  return s;
}

// The stage scene: keys are written as children entries right after a panel's own children, so
// they sit below the panel's object.
class LockStageTest : public ::testing::Test {
 protected:
  HeadlessAudio audio;
  MemoryPrefs prefs;
  Engine engine{Platform{.audio = &audio, .prefs = &prefs}};
  ComponentRegistry registry;
  std::filesystem::path dir;
  Scene* scene = nullptr;
  LockStage* stage = nullptr;
  std::ostringstream out;
  std::unique_ptr<ScriptRunner> runner;
  StageProbe probe;

  LockStageTest() {
    // The process id separates test programs that run at once and the counter separates tests in
    // one program, so no two share a folder.
    static std::atomic<int> n{0};
    dir = std::filesystem::temp_directory_path() /
          ("qm_locks_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
    std::filesystem::create_directories(dir / "scenes");
    std::filesystem::create_directories(dir / "text" / "en");
    // The game's own registration comes first, so the panels in the scene file are the types the
    // game uses; the test stage is added on top.
    RegisterAllComponents(registry);
    RegisterLockStage(registry);
  }
  ~LockStageTest() override {
    // With an error code a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // Builds the scene from `yaml`; the problems are returned.
  std::string Build(const std::string& yaml) {
    // The temporary stream closes at the semicolon, so Load below reads the complete file.
    std::ofstream(dir / "scenes" / "LockTest.yaml") << yaml;
    Problems problems;
    // Lives only for this call; the scene built from it goes on without it.
    ContentLibrary lib(registry, dir, "en");
    lib.Load(problems);
    auto s = lib.Build(engine, "LockTest", problems);
    std::string text;
    for (const auto& p : problems) text += p.ToString() + "\n";
    // An empty answer has to mean success, so a null scene with no problem still returns a text.
    if (!s) return text.empty() ? "not built" : text;
    // Some tests call Build once per case. Scene, stage, probe and runner are all set anew here,
    // so nothing may hold on to objects of the earlier scene.
    scene = &engine.AdoptScene(std::move(s));
    stage = scene->root().Find("Stage")->Get<LockStage>();
    probe.Attach(stage);
    runner = std::make_unique<ScriptRunner>(engine, out);
    // The runner asks this function for the probe, which it needs to turn `enter` lines into keys.
    runner->SetProbeFinder([this](Engine&) -> ScriptProbe* { return &probe; });
    engine.Step(kDt);  // the scene starts
    return text;
  }
  void Seconds(double t) {
    for (int i = 0, n = static_cast<int>(t * 60 + 0.5); i < n; ++i) engine.Step(kDt);
  }
  void Tap(const std::string& name) {
    Object* o = scene->root().Find(name);
    ASSERT_NE(o, nullptr) << name;
    const Vec2 at = engine.ScreenCenterOf(*o);
    // Press and release need a step each, as the engine reads the pointer once per step and the
    // click comes with the release. The position is taken once, so both halves land on the same
    // spot. One Tap costs two frames.
    engine.SetPointer(true, at);
    engine.Step(kDt);
    engine.SetPointer(false, at);
    engine.Step(kDt);
  }
  // Runs one walkthrough line; returns its failure text.
  std::string RunLine(const std::string& line) {
    // Only the first command is run. A line that cannot be parsed gives a text too, so an empty
    // result means that the command ran and succeeded.
    qm::Script script;
    if (!ParseScript(line, script).empty() || script.commands.empty())
      return "bad script line: " + line;
    return runner->RunCommand(script.commands.front());
  }
  template <class P>
  P& Panel(const std::string& name) {
    return *scene->root().Find(name)->Get<P>();
  }
};

TEST_F(LockStageTest, EveryMemberIsRegisteredWithItsMethods) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> members = {
      {"St01_Input", {"ToggleInput", "ToggleCheck", "TenkeyReset"}},
      {"St02_Input", {"ToggleInput", "ToggleCheck", "TenkeyReset"}},
      {"St05_Input", {"ToggleInput", "ToggleCheck", "TenkeyReset"}},
      {"St07_Input", {"ToggleInput", "ToggleCheck", "TenkeyReset"}},
      {"St08_Input_01", {"ToggleInput", "ToggleCheck", "TenkeyReset"}},
      {"St03_Input_01", {"TenkeyInput", "TenkeyCheck", "TenkeyReset"}},
      {"St04_Input", {"TenkeyInput", "TenkeyCheck", "TenkeyReset"}},
      {"St06_Input", {"TenkeyInput", "TenkeyCheck", "TenkeyReset"}},
      {"St08_Input_02", {"TenkeyInput", "TenkeyCheck", "TenkeyReset"}},
      {"SoftKeyboard", {"TextInput", "TextCheck", "InitInput"}},
      {"SoftKeyboard2", {"TextInput", "TextCheck", "InitInput"}},
  };
  for (const auto& [name, methods] : members) {
    const ComponentType* t = registry.Find(name);
    ASSERT_NE(t, nullptr) << name;
    // A type registered under another member's name would be found by Find but show here.
    EXPECT_EQ(t->create()->TypeName(), name);
    for (const auto& m : methods) EXPECT_TRUE(t->methods.count(m)) << name << "." << m;
  }
}

TEST_F(LockStageTest, SceneBuildsWithoutProblems) {
  // Build returns the problems as text, so empty means both loaded and built.
  EXPECT_EQ(Build(LockSceneYaml()), "");
}

TEST_F(LockStageTest, QuickTapsGiveOneCheckHalfASecondAfterTheLastWithLimitersHeld) {
  ASSERT_EQ(Build(LockSceneYaml()), "");
  audio.TakePlayed();
  const double t0 = engine.scheduler().Now();
  struct Sample {
    double t;
    bool top, bottom;
  };
  std::vector<Sample> samples;
  // Steps one frame and records both limiters, so that a gap of a single frame would be seen. The
  // local `tap` uses it in place of Tap, which would step without recording.
  auto frame = [&] {
    engine.Step(kDt);
    samples.push_back(
        {engine.scheduler().Now() - t0, stage->btn->top_limiter, stage->btn->bottom_limiter});
  };
  auto tap = [&](const char* name) {
    const Vec2 at = engine.ScreenCenterOf(*scene->root().Find(name));
    engine.SetPointer(true, at);
    frame();
    engine.SetPointer(false, at);
    frame();
  };
  // Three taps 0.2 s apart: each press lands on a frame 0.2 s after the previous one.
  tap("Toggle0");
  // Ten frames and the two of the tap make 12, or 0.2 s, which is shorter than the check delay.
  for (int i = 0; i < 10; ++i) frame();
  tap("Toggle0");
  for (int i = 0; i < 10; ++i) frame();
  tap("Toggle1");
  // Taken right after the release frame, the one in which the click runs. The check is due one
  // delay after this; the first two taps must not leave checks of their own.
  const double third = engine.scheduler().Now();
  for (int i = 0; i < 60; ++i) frame();

  EXPECT_EQ(audio.TakePlayed(), (std::vector<std::string>{"input_01", "input_01", "input_01"}));
  ASSERT_EQ(stage->log, std::vector<std::string>{"faild01"}) << "one check for three taps";
  // Allows a little over one frame, since the check can run only on a step.
  EXPECT_NEAR(stage->at[0], third + kToggleCheckDelay, kDt * 1.01);
  const double check_at = stage->at[0] - t0;
  // The press is on frame 1 and the click on frame 2, so 1.5 frames lies between them; the half
  // frames keep the comparison away from exact times. Outside that span both limiters must be off.
  for (const Sample& s : samples) {
    // From the first click (the second frame) until the frame the check reported.
    const bool held = s.t > 1.5 * kDt && s.t < check_at - 0.5 * kDt;
    EXPECT_EQ(s.top, held) << "at " << s.t;
    EXPECT_EQ(s.bottom, held) << "at " << s.t;
  }
  // Two taps on the first element and one on the second; the answer is "31", so faild01 was the
  // right result.
  EXPECT_EQ(stage->toggle->LockText(), "21");
}

TEST_F(LockStageTest, DirectFeedSuccessClearsTheLimitersThenStartsTheOpening) {
  ASSERT_EQ(Build(LockSceneYaml()), "");
  // Three taps and one tap make "31". The four taps last eight frames, so the check is still
  // waiting when the next lines look.
  for (const char* k : {"Toggle0", "Toggle0", "Toggle0", "Toggle1"}) Tap(k);
  EXPECT_TRUE(stage->btn->top_limiter);
  EXPECT_TRUE(stage->feed.CheckPending());
  // A little longer than the half-second delay, to let the check and the opening run.
  Seconds(0.6);
  ASSERT_EQ(stage->log.size(), 2u);
  EXPECT_TRUE(stage->log[0].starts_with("clear01"));
  EXPECT_TRUE(stage->log[1].starts_with("opening"));
  // Both limiters must be off by now, or the stage would stay locked after its own opening.
  EXPECT_FALSE(stage->btn->top_limiter);
  EXPECT_FALSE(stage->btn->bottom_limiter);
  EXPECT_TRUE(stage->toggle->clear_flg);
  EXPECT_FALSE(scene->root().Find("Toggle0")->Get<TapArea2D>()->enabled);
}

TEST_F(LockStageTest, PressedKeyFeedShowsThePressedSpriteWithEveryKeyOffThenDelaysTheCheck) {
  ASSERT_EQ(Build(LockSceneYaml()), "");
  audio.TakePlayed();
  Object* k0 = scene->root().Find("PushKey0");
  Object* k1 = scene->root().Find("PushKey1");
  const Vec2 at = engine.ScreenCenterOf(*k0);
  engine.SetPointer(true, at);
  engine.Step(kDt);
  engine.SetPointer(false, at);
  engine.Step(kDt);  // clicked: InputEvent runs to its wait
  EXPECT_EQ(audio.TakePlayed(), std::vector<std::string>{"input_02"});
  EXPECT_TRUE(k0->Get<Sprite>()->visible);
  EXPECT_FALSE(k1->Get<Sprite>()->visible);
  // All keys are off, not just the one pressed, so a second key cannot get in while the press is
  // shown.
  EXPECT_FALSE(k0->Get<TapArea2D>()->enabled);
  EXPECT_FALSE(k1->Get<TapArea2D>()->enabled);
  EXPECT_EQ(stage->pushed->LockText(), "00") << "the value moves after the press";
  // Long enough for the press to end and the value to move, too short for the delayed check.
  Seconds(0.15);
  EXPECT_FALSE(k0->Get<Sprite>()->visible);
  EXPECT_TRUE(k0->Get<TapArea2D>()->enabled);
  EXPECT_TRUE(k1->Get<TapArea2D>()->enabled);
  EXPECT_EQ(stage->pushed->LockText(), "10");
  EXPECT_TRUE(stage->btn->top_limiter);
  // St05_Input moves only y.
  EXPECT_EQ(scene->root().Find("Bar0")->local_position, (Vec3{-300, 40, 0}));
  Seconds(0.6);
  // The entry is "10" and the answer "21", so the check fails.
  ASSERT_EQ(stage->log.size(), 1u);
  EXPECT_TRUE(stage->log[0].starts_with("faild pushed"));
}

TEST_F(LockStageTest, NumberFailureHoldsEventModeASecondThenShowsTheLine) {
  struct Case {
    const char* panel;
    std::string keys;  // key object names' digits, then the check
    const char* check_key;
    std::string entry_after;
  };
  const Case cases[] = {
      {"Number", "1111", "NumCheck", "1111"},  // stage 3: the panel is not reset
      {"Number6", "123", "SixKey5", ""},       // stage 6: reset before the line
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Build(LockSceneYaml()), "");
    // The line of a wrong entry: "Common_01" from entry 4 (a missing event would close the window).
    stage->stage_text.push_back(TextEvent{"Common_01", std::vector<TextParameter>(6)});
    // The key names differ by panel: "1111" on Number taps NumKey1 four times.
    const std::string prefix = std::string(c.panel) == "Number" ? "NumKey" : "SixKey";
    for (char ch : c.keys) {
      Tap(prefix + ch);
      // Lets the press run its course before the next key is tapped.
      Seconds(0.2);
    }
    Tap(c.check_key);
    Seconds(0.2);
    // 0.2 s after the check the event still holds the stage and no line is shown; one second later
    // the hold is over and the pointer is at 4. The six parameters made above keep that index
    // inside the event.
    EXPECT_TRUE(stage->event_mode()) << c.panel;
    EXPECT_EQ(stage->text_pointer, 0) << c.panel;
    Seconds(1.0);
    EXPECT_FALSE(stage->event_mode()) << c.panel;
    EXPECT_EQ(stage->text_pointer, 4) << c.panel << ": Common_01 from line 4";
    auto* p = scene->root().Find(c.panel)->Get<NumberPanel>();
    EXPECT_EQ(p->input_text, c.entry_after) << c.panel;
  }
}

TEST_F(LockStageTest, EnterSolvesEachFamilyThroughTheEngine) {
  struct Case {
    const char* line;
    const char* result;
  };
  // A panel can be named by its object or by its type. With no text its own answer is typed;
  // otherwise the rest of the line is, spaces included, so "SEA WIND" tests the second answer. The
  // last two rows type wrong entries to show that faild is reached as well.
  const Case cases[] = {
      {"enter St01_Input", "clear01"},         {"enter Pushed", "clear pushed"},
      {"enter Number", "clear number"},        {"enter St06_Input", "clear number6"},
      {"enter Letters", "clear letters"},      {"enter SoftKeyboard SEA WIND", "clear letters"},
      {"enter Letters KITS", "faild letters"}, {"enter Toggle 12", "faild01"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Build(LockSceneYaml()), "") << c.line;
    EXPECT_EQ(RunLine(c.line), "") << c.line;
    // Typing ends before the toggle panels' delayed check has run, so time must pass before the
    // log is read.
    Seconds(1.0);
    ASSERT_FALSE(stage->log.empty()) << c.line;
    EXPECT_TRUE(stage->log[0].starts_with(c.result)) << c.line << ": " << stage->log[0];
  }
}

TEST_F(LockStageTest, EnterStartsFromWhatThePanelShowsNow) {
  ASSERT_EQ(Build(LockSceneYaml()), "");
  for (const char* k : {"Toggle0", "Toggle0", "Toggle1", "Toggle1", "Toggle1"}) Tap(k);
  Seconds(1.0);  // "23": wrong
  // The wrong "23" left a faild01 here; without this the last check would read that entry.
  stage->log.clear();
  std::string error;
  // No text asks for the panel's answer, "31". The call works out the keys but taps none, so the
  // run below starts from the same "23".
  const auto keys = probe.KeysFor("Toggle", std::nullopt, &error);
  EXPECT_EQ(error, "");
  // 2 → 3 is one tap, 3 → 1 is two.
  std::vector<std::string> names;
  for (Object* k : keys) names.push_back(k->name());
  EXPECT_EQ(names, (std::vector<std::string>{"Toggle0", "Toggle1", "Toggle1"}));
  EXPECT_EQ(RunLine("enter Toggle"), "");
  Seconds(1.0);
  ASSERT_FALSE(stage->log.empty());
  EXPECT_TRUE(stage->log[0].starts_with("clear01"));
}

TEST_F(LockStageTest, EnterExplainsWhatCannotBeTyped) {
  ASSERT_EQ(Build(LockSceneYaml()), "");
  struct Case {
    const char* panel;
    std::optional<std::string> text;
    const char* error_part;
  };
  // Toggle has the states 0 to 3, so 4 cannot be shown. Number holds four digits and is given
  // five. On Number6 the 5 is the check key and would end the entry. No letter key supplies an X.
  const Case cases[] = {
      {"Nowhere", std::nullopt, "no lock panel named \"Nowhere\""},
      {"Toggle", "44", "cannot show \"44\""},
      {"Number", "12345", "does not fit"},
      {"Number6", "505", "digit 5 cannot be typed"},
      {"Letters", "KIXI", "cannot be typed"},
  };
  for (const Case& c : cases) {
    std::string error;
    // On failure no keys come back, not even those that could be typed, so a half-entered panel is
    // not left behind.
    EXPECT_TRUE(probe.KeysFor(c.panel, c.text, &error).empty()) << c.panel;
    EXPECT_NE(error.find(c.error_part), std::string::npos) << c.panel << ": " << error;
  }
}

TEST_F(LockStageTest, ConfigurationErrorsAreReportedAtLoadWithTheObjectName) {
  ErrorCapture errors;
  std::string yaml = LockSceneYaml();
  auto replace = [&yaml](const std::string& from, const std::string& to) {
    // Finds the first match. "input_max: 4" is also in the Number panel further down, so the
    // change reaches Toggle only because that panel is written first.
    const size_t at = yaml.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    yaml.replace(at, from.size(), to);
  };
  replace("input_max: 4\n", "input_max: 5\n");  // four sprites for five states
  replace("display_num: [Number6/Mark0, Number6/Mark1, Number6/Mark2]",
          "display_num: [Number6/Mark0, Number6/Mark1]");
  // Still empty: the scene builds, and the panels' configuration errors go to the log and not into
  // the loader's problems.
  ASSERT_EQ(Build(yaml), "");
  EXPECT_EQ(errors.Count("St01_Input on 'Toggle': element 0 ('Toggle0') has 4 sprites for 5"), 1u);
  EXPECT_EQ(errors.Count("St06_Input on 'Number6': display_num has 2 markers for 3 digits"), 1u);
  // The game goes on: a key outside the elements is reported once and ignored.
  stage->toggle->ToggleInput(7);
  stage->toggle->ToggleInput(7);
  EXPECT_EQ(errors.Count("key 7 is outside the 2 elements"), 1u);
  // The third digit is accepted with no marker to light, so a scene with too few markers can still
  // be played.
  for (const char* k : {"SixKey1", "SixKey2", "SixKey3"}) {
    Tap(k);
    Seconds(0.2);
  }
  EXPECT_EQ(stage->number6->input_text, "123");
}

}  // namespace
}  // namespace qm
