// The message window: display text from tags, line cutting, the typer's timing, skipping, the
// tap and back buttons across a text's end, portraits and the speaker's colour.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iomanip>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "backends/headless/headless_audio.h"
#include "backends/headless/memory_prefs.h"
#include "core/game_manager.h"
#include "core/item_manager.h"
#include "core/text_components.h"
#include "core/ui_character.h"
#include "core/ui_manager.h"
#include "core/ui_text.h"
#include "core/ui_toolbar.h"
#include "core/upscreen_manager.h"
#include "engine/engine.h"
#include "engine/graphics.h"
#include "loader/content_library.h"
#include "tests/support/log_capture.h"

namespace qm {
namespace {

using test::LogCapture;

constexpr double kDt = 1.0 / 60;

TextParameter Entry(SelectCharacter who, std::string text, std::vector<TextTag> tags = {},
                    SelectSituation situ = SelectSituation::None) {
  TextParameter p;
  p.character = who;
  p.situation = situ;
  p.text = std::move(text);
  p.tags = std::move(tags);
  return p;
}

TextParameter EndEntry() {
  return Entry(SelectCharacter::End, "");
}

Character Speaker(std::string name, SelectCharacter tag, Object* obj = nullptr,
                  Sprite* face = nullptr, Color color = Color::White()) {
  Character c;
  c.name = std::move(name);
  c.tag = tag;
  c.chara_obj = obj;
  c.chara_face = face;
  c.chara_color = color;
  return c;
}

// A controller that leaves the stage start alone: these tests drive the window by hand.
class QuietController : public GameManager {
 public:
  Seq Start() override { return {}; }
};

// A scene with the controller, the panel holder, the toolbar's bottom bar and action buttons,
// the message window, two portraits, the close-up blocker and one item box's cover.
struct TextScene {
  HeadlessAudio audio;
  MemoryPrefs prefs;
  Engine engine{Platform{.audio = &audio, .prefs = &prefs}};

  QuietController* gm = nullptr;
  UIManager* ui = nullptr;
  UI_Toolbar* tool = nullptr;
  UI_Text* text = nullptr;
  UI_Character* chara = nullptr;
  UpscreenManager* up = nullptr;
  ItemManager* item = nullptr;
  Label* label = nullptr;
  Object* sister = nullptr;
  Object* brother = nullptr;
  Sprite* sister_face = nullptr;
  Object* item_cover = nullptr;

  explicit TextScene(std::vector<TextEvent> events = {}) {
    auto scene = std::make_unique<Scene>(engine, "Stage01");
    Object& ui_root = scene->Create("UI", Space::UI);

    Object& toolbar = ui_root.CreateChild("Toolbar");
    tool = &toolbar.Add<UI_Toolbar>();
    tool->bottom.obj = &toolbar.CreateChild("Bottom");
    tool->bottom.text_frame = &tool->bottom.obj->CreateChild("TextFrame");
    tool->bottom.chara_frame = &tool->bottom.obj->CreateChild("CharaFrame");
    tool->action.obj = &toolbar.CreateChild("Action");
    tool->action.btn_tap = &tool->action.obj->CreateChild("BtnTap");
    tool->action.btn_back = &tool->action.obj->CreateChild("BtnBack");
    tool->action.btn_close = &tool->action.obj->CreateChild("BtnClose");
    tool->bottom.text_frame->SetActive(false);
    tool->bottom.chara_frame->SetActive(false);

    Object& window = ui_root.CreateChild("Message");
    text = &window.Add<UI_Text>();
    label = &window.CreateChild("Label").Add<Label>();
    text->text_labels = label;
    text->default_wait = 0.1f;

    Object& portraits = ui_root.CreateChild("Portraits");
    chara = &portraits.Add<UI_Character>();
    chara->chara_left = &portraits.CreateChild("Left");
    chara->chara_left->local_position = {-300, 10, 0};
    chara->chara_right = &portraits.CreateChild("Right");
    chara->chara_right->local_position = {300, 20, 0};
    chara->chara_center = &portraits.CreateChild("Center");
    chara->chara_center->local_position = {0, 30, 0};
    sister = &portraits.CreateChild("Sister");
    sister->local_position = {5, 400, 1};
    sister->Add<Sprite>().color = {0.5f, 0.5f, 0.5f, 1};
    sister_face = &sister->CreateChild("Face").Add<Sprite>();
    sister->SetActive(false);
    brother = &portraits.CreateChild("Brother");
    brother->Add<Sprite>();
    brother->SetActive(false);
    chara->setting = {Speaker("Sister", SelectCharacter::Sister, sister, sister_face),
                      Speaker("Brother", SelectCharacter::Brother, brother)};
    chara->Init();

    Object& holder = ui_root.CreateChild("UIManager");
    ui = &holder.Add<UIManager>();
    ui->tool = tool;
    ui->text = text;
    ui->chara = chara;

    Object& ups = scene->Create("Upscreen");
    up = &ups.Add<UpscreenManager>();
    up->blocker = &ui_root.CreateChild("UpBlocker");
    up->blocker->SetActive(false);

    Object& items = ui_root.CreateChild("Items");
    item = &items.Add<ItemManager>();
    item_cover = &items.CreateChild("SelectBlock");
    item_cover->SetActive(false);
    item->item_blocker = {item_cover};

    Object& ctl = scene->Create("GameManager");
    gm = &ctl.Add<QuietController>();
    gm->ui = ui;
    gm->up_screen = up;
    gm->item = item;
    gm->stage_text = std::move(events);

    engine.AdoptScene(std::move(scene));
    Frames(1);
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Step(kDt);
  }
  // Frames until the entry is fully shown (bounded).
  void Finish() {
    for (int i = 0; i < 600 && !text->text_completed; ++i) Frames(1);
  }
  // Which of tap, back and close is shown: "tap", "back", "close", "" or several joined.
  std::string Action() const {
    std::string out;
    if (tool->action.btn_tap->active_self()) out += "tap";
    if (tool->action.btn_back->active_self()) out += "back";
    if (tool->action.btn_close->active_self()) out += "close";
    return out;
  }
};

// --- display text from tags ---

struct RebuildCase {
  const char* name;
  std::string text;
  std::vector<TextTag> tags;
  bool skip;
  std::string expected;
  std::string gimmic;
};

void PrintTo(const RebuildCase& c, std::ostream* os) {
  *os << c.name;
}

class TextRebuildTest : public ::testing::TestWithParam<RebuildCase> {};

TEST_P(TextRebuildTest, BuildsTheDisplayText) {
  const RebuildCase& c = GetParam();
  UI_Text t;
  const TextParameter p = Entry(SelectCharacter::Sister, c.text, c.tags);
  EXPECT_EQ(t.TextRebuild(p, c.skip), c.expected);
  EXPECT_EQ(t.text_gimmic, c.gimmic);
}

INSTANTIATE_TEST_SUITE_P(
    Tags, TextRebuildTest,
    ::testing::Values(
        RebuildCase{"NoTags", "plain text", {}, false, "plain text", ""},
        RebuildCase{"ColourEveryWhere",
                    "red hat, red door",
                    {{"red", "[FF0000]"}},
                    false,
                    "[c][FF0000]red[-][/c] hat, [c][FF0000]red[-][/c] door",
                    ""},
        RebuildCase{"ColourOnlyInsideItsPhrase",
                    "red hat, the red door",
                    {{"red/the red door", "[FF0000]"}},
                    false,
                    "red hat, the [c][FF0000]red[-][/c] door",
                    ""},
        RebuildCase{"ColourKeptWhenSkipping",
                    "a key",
                    {{"key", "[00FF00]"}},
                    true,
                    "a [c][00FF00]key[-][/c]",
                    ""},
        RebuildCase{"WaitSpanKept", "abcd", {{"cd", "[w0.5]"}}, false, "ab[w0.5]cd[/w]", ""},
        RebuildCase{"WaitSpanSkipped", "abcd", {{"cd", "[w0.5]"}}, true, "abcd", ""},
        RebuildCase{"WaitInsideContext",
                    "go go now",
                    {{"go/go now", "[w0.2]"}},
                    false,
                    "go [w0.2]go[/w] now",
                    ""},
        RebuildCase{"GimmickTagAddsNothing",
                    "the gate opens",
                    {{"gate", "event_01"}},
                    false,
                    "the gate opens",
                    "event_01"},
        RebuildCase{"GimmickTagWhenSkipping", "x", {{"", "text_only"}}, true, "x", "text_only"},
        RebuildCase{"LastGimmickTagWins", "x", {{"x", "a"}, {"x", "b"}}, false, "x", "b"},
        RebuildCase{"TagsAppliedInOrder",
                    "one two",
                    {{"one", "[FF0000]"}, {"two", "[w0.3]"}},
                    false,
                    "[c][FF0000]one[-][/c] [w0.3]two[/w]",
                    ""},
        RebuildCase{"ContextAfterFirstSlash",
                    "a/b c/d",
                    {{"c/c/d", "[FFFFFF]"}},
                    false,
                    "a/b [c][FFFFFF]c[-][/c]/d",
                    ""},
        RebuildCase{"EmptySpanMarksNothing", "abc", {{"/abc", "[FF0000]"}}, false, "abc", ""},
        RebuildCase{"EmptyTargetMarksNothing", "abc", {{"", "[FF0000]"}}, false, "abc", ""},
        RebuildCase{"MissingContextChangesNothing",
                    "red",
                    {{"red/blue red", "[FF0000]"}},
                    false,
                    "red",
                    ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextRebuild, GimmickTagIsClearedByEachShow) {
  TextScene s({TextEvent{"Ev",
                         {Entry(SelectCharacter::System, "ab", {{"ab", "event_01"}}),
                          Entry(SelectCharacter::System, "cd"), EndEntry()}}});
  s.gm->TextShow("Ev", 0);
  EXPECT_EQ(s.text->text_gimmic, "event_01");
  s.Finish();
  s.gm->TextChange();
  EXPECT_EQ(s.text->text_gimmic, "");
}

// --- cutting into lines ---

struct SplitCase {
  std::string text;
  std::vector<std::string> lines;
};

class TextLineSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(TextLineSplitTest, CutsAtEveryBreak) {
  EXPECT_EQ(UI_Text::TextLineSplit(GetParam().text), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Lines, TextLineSplitTest,
                         ::testing::Values(SplitCase{"", {""}}, SplitCase{"ab", {"ab"}},
                                           SplitCase{"ab\ncd", {"ab", "cd"}},
                                           SplitCase{"ab\n", {"ab", ""}},
                                           SplitCase{"\nab", {"", "ab"}},
                                           SplitCase{"a\n\nb", {"a", "", "b"}},
                                           SplitCase{"こん\nにちは", {"こん", "にちは"}}));

struct WaitCase {
  std::string tag;
  float seconds;
};

class WaitOfTagTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(WaitOfTagTest, ReadsTheNumber) {
  EXPECT_FLOAT_EQ(WaitOfTag(GetParam().tag), GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(Waits, WaitOfTagTest,
                         ::testing::Values(WaitCase{"[w0.08]", 0.08f}, WaitCase{"[w0.5]", 0.5f},
                                           WaitCase{"[w2]", 2.0f}, WaitCase{"[w]", 0.0f},
                                           WaitCase{"[wfast]", 0.0f}, WaitCase{"[w1.2.3]", 0.0f},
                                           WaitCase{"[w.]", 0.0f}));

// --- the typer ---

// A window on its own object, typing into its label; time checks fall between frames of change.
struct Typer {
  HeadlessAudio audio;
  MemoryPrefs prefs;
  Engine engine{Platform{.audio = &audio, .prefs = &prefs}};
  Object* obj = nullptr;
  UI_Text* text = nullptr;
  Label* label = nullptr;
  TextEvent ev;
  SequenceHandle show;

  Typer() {
    auto scene = std::make_unique<Scene>(engine, "Typer");
    obj = &scene->Create("Message", Space::UI);
    text = &obj->Add<UI_Text>();
    label = &obj->Add<Label>();
    text->text_labels = label;
    text->default_wait = 0.1f;
    engine.AdoptScene(std::move(scene));
    engine.Step(kDt);
  }
  void Scroll(TextParameter p) {
    ev = TextEvent{"Ev", {std::move(p), EndEntry()}};
    show = obj->StartSequence(text->TextScrollShow(label, &ev, 0));
  }
  // The label after running up to `t` seconds since the typing began (in whole frames).
  std::string At(double t) {
    while (elapsed_ + kDt / 2 < t) {
      engine.Step(kDt);
      elapsed_ += kDt;
    }
    return label->text;
  }
  double elapsed_ = 0;
};

// One look at the typer: after `at` seconds, the label (when given) and whether the entry counts
// as complete (when given).
struct TypingCheck {
  double at;
  std::optional<std::string> label = std::nullopt;
  std::optional<bool> completed = std::nullopt;
};

constexpr std::optional<bool> kTyping = false;
constexpr std::optional<bool> kComplete = true;

struct ScrollCase {
  const char* name;
  std::string text;
  std::vector<TextTag> tags;
  std::vector<TypingCheck> checks;  // in time order
};

void PrintTo(const ScrollCase& c, std::ostream* os) {
  *os << c.name;
}

class TextScrollTest : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(TextScrollTest, TypesOnTime) {
  const ScrollCase& c = GetParam();
  Typer t;
  t.Scroll(Entry(SelectCharacter::System, c.text, c.tags));
  for (const TypingCheck& check : c.checks) {
    SCOPED_TRACE(::testing::Message() << "at " << std::setprecision(3) << check.at << " s");
    const std::string shown = t.At(check.at);
    if (check.label) {
      EXPECT_EQ(shown, *check.label);
    }
    if (check.completed) {
      EXPECT_EQ(t.text->text_completed, *check.completed);
    }
    // Each text here has one entry: once it is complete, the show is over too.
    if (check.completed == kComplete) {
      EXPECT_FALSE(t.show.Running());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Typing, TextScrollTest,
    ::testing::Values(
        ScrollCase{"PausesAfterEachLetterAndNotAtTheBreak",
                   "ab\ncd",
                   {},
                   {{0, "a", kTyping},
                    {0.05, "a"},
                    {0.15, "ab"},
                    {0.25, "ab\nc"},  // the break comes with the next letter, no pause of its own
                    {0.35, "ab\ncd", kTyping},  // the last letter still pauses
                    {0.45, "ab\ncd", kComplete}}},
        ScrollCase{"WaitTagSlowsItsSpanThenTheDefaultReturns",
                   "abcde",
                   {{"cd", "[w0.5]"}},
                   {{0.15, "ab"},
                    {0.25, "abc"},
                    {0.65, "abc"},
                    {0.75, "abcd"},
                    {1.15, "abcd"},
                    {1.25, "abcde", kTyping},
                    {1.35, std::nullopt, kComplete}}},
        ScrollCase{"WaitTagOnTheLastTwoLettersAfterABreak",
                   "ab\ncd",
                   {{"cd", "[w0.5]"}},
                   {{0.15, "ab"},
                    {0.25, "ab\nc"},
                    {0.65, "ab\nc"},
                    {0.75, "ab\ncd", kTyping},
                    {1.15, std::nullopt, kTyping},
                    {1.25, "ab\ncd", kComplete}}},  // wait tags never reach the label
        ScrollCase{"ColourMarkupIsAppendedWholeWithoutAPause",
                   "a red",
                   {{"red", "[FF0000]"}},
                   {{0.05, "a"},
                    {0.15, "a "},
                    {0.25, "a [c][FF0000]r"},
                    {0.45, "a [c][FF0000]red"},
                    {0.55, "a [c][FF0000]red[-][/c]", kComplete}}},
        ScrollCase{"BracketWithoutCloseIsTypedAsPlainLetters",
                   "x[c]y[z",
                   {},
                   {{0.05, "x"},
                    {0.15, "x[c]y"},
                    {0.25, "x[c]y["},
                    {0.35, "x[c]y[z"},
                    {0.45, std::nullopt, kComplete}}},
        ScrollCase{"UnclosedWaitTagIsNoWait",
                   "[w9ab",
                   {},
                   {{0.05, "["}, {0.15, "[w"}, {0.25, "[w9"}, {0.45, "[w9ab"}}},
        ScrollCase{
            "TypesWholeUtf8Characters", "あ😀b", {}, {{0.05, "あ"}, {0.15, "あ😀"}, {0.25, "あ😀b"}}},
        // A lone continuation byte, then a three-byte lead cut short by the end of the line.
        ScrollCase{"BrokenUtf8GoesByteByByteAndNeverPastTheLine",
                   "\x80z\xE3\x81",
                   {},
                   {{0.05, "\x80"},
                    {0.15, "\x80z"},
                    {0.25, "\x80z\xE3"},
                    {0.35, "\x80z\xE3\x81"},
                    {0.45, std::nullopt, kComplete}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextSkipShow, ShowsThePlainTextAndStopsTheAbandonedTyping) {
  Typer t;
  t.Scroll(Entry(SelectCharacter::System, "ab\ncd\nef", {{"cd", "[w0.5]"}, {"ef", "[FF0000]"}}));
  EXPECT_EQ(t.At(0.15), "ab");
  t.text->TextSkipShow(t.label, &t.ev, 0);
  const std::string shown = "ab\ncd\n[c][FF0000]ef[-][/c]";
  EXPECT_EQ(t.label->text, shown);
  Label plain;
  plain.text = t.label->text;
  EXPECT_EQ(plain.PlainText(), "ab\ncd\nef");
  EXPECT_TRUE(t.text->text_completed);
  EXPECT_FALSE(t.text->line_typer.Running());
  t.At(3.0);
  EXPECT_EQ(t.label->text, shown);  // no further lines, no break appended
  EXPECT_FALSE(t.show.Running());
}

TEST(TextScrollShow, ANewShowOvertakesTheOldOne) {
  Typer t;
  t.Scroll(Entry(SelectCharacter::System, "ab\ncd"));
  EXPECT_EQ(t.At(0.15), "ab");
  TextEvent other{"Other", {Entry(SelectCharacter::System, "xy"), EndEntry()}};
  SequenceHandle second = t.obj->StartSequence(t.text->TextScrollShow(t.label, &other, 0));
  EXPECT_EQ(t.label->text, "x");
  t.At(1.0);
  EXPECT_EQ(t.label->text, "xy");
  EXPECT_TRUE(t.text->text_completed);
  EXPECT_FALSE(t.show.Running());
  EXPECT_FALSE(second.Running());
}

TEST(TextScrollShow, StopScrollEndsTheTypingAndCountsAsComplete) {
  Typer t;
  t.Scroll(Entry(SelectCharacter::System, "ab\ncd"));
  EXPECT_EQ(t.At(0.15), "ab");
  t.text->StopScroll();
  t.label->text = "description";
  EXPECT_TRUE(t.text->text_completed);
  t.At(2.0);
  EXPECT_EQ(t.label->text, "description");
  EXPECT_FALSE(t.show.Running());
}

TEST(TextScrollShow, MissingEntryShowsNothingAndLeavesTheWindowComplete) {
  Typer t;
  t.ev = TextEvent{"Ev", {EndEntry()}};
  t.label->text = "old";
  t.show = t.obj->StartSequence(t.text->TextScrollShow(t.label, &t.ev, 5));
  EXPECT_FALSE(t.show.Running());
  EXPECT_TRUE(t.text->text_completed);
  EXPECT_EQ(t.label->text, "old");
}

// --- the controller's text operations ---

TextEvent Conversation() {
  TextParameter sister = Entry(SelectCharacter::Sister, "Hi", {}, SelectSituation::Single_Left);
  sister.face = "sister_smile";
  TextParameter brother = Entry(SelectCharacter::Brother, "Yo", {}, SelectSituation::Multi_Right);
  brother.text_position = 2;
  TextParameter alone = Entry(SelectCharacter::Sister, "Bye", {}, SelectSituation::Single_Center);
  alone.text_position = 1;
  return TextEvent{"Talk", {sister, brother, EndEntry(), alone, EndEntry()}};
}

TEST(TextShow, TapThenBackAcrossTheEndMarker) {
  TextScene s({Conversation()});
  s.gm->TextShow("Talk", 0);
  EXPECT_TRUE(s.tool->bottom.text_frame->active_self());
  EXPECT_TRUE(s.tool->bottom.chara_frame->active_self());
  EXPECT_EQ(s.Action(), "tap");
  EXPECT_TRUE(s.up->blocker->active_self());
  EXPECT_TRUE(s.item_cover->active_self());  // boxes blocked while the text goes on
  EXPECT_EQ(s.gm->text_pointer, 0);
  EXPECT_EQ(s.label->text, "H");
  EXPECT_TRUE(s.sister->active_self());
  EXPECT_FLOAT_EQ(s.sister->local_position.x, -300);
  EXPECT_EQ(s.sister_face->sprite_name, "sister_smile");
  s.Finish();
  EXPECT_EQ(s.label->text, "Hi");
  EXPECT_EQ(s.Action(), "tap");  // not the last entry: the tap button stays
  EXPECT_TRUE(s.up->blocker->active_self());

  s.gm->TextChange();  // complete: on to the Brother's entry, the text's last
  EXPECT_EQ(s.gm->text_pointer, 1);
  EXPECT_EQ(s.label->text, "Y");
  EXPECT_EQ(s.label->alignment, 2);
  EXPECT_FALSE(s.item_cover->active_self());  // freed on the last entry
  EXPECT_TRUE(s.brother->active_self());
  EXPECT_FLOAT_EQ(s.brother->local_position.x, 300);
  EXPECT_TRUE(s.sister->active_self());  // a Multi_ placement keeps the other side
  EXPECT_EQ(s.Action(), "tap");
  s.Finish();
  EXPECT_EQ(s.Action(), "back");
  EXPECT_FALSE(s.up->blocker->active_self());

  s.gm->TextShow("Talk", 3);  // the second text: one entry, the back button once it is shown
  EXPECT_EQ(s.gm->text_pointer, 3);
  EXPECT_EQ(s.Action(), "tap");
  EXPECT_FALSE(s.item_cover->active_self());
  EXPECT_FALSE(s.brother->active_self());  // Single_ placement hides the others
  EXPECT_TRUE(s.sister->active_self());
  EXPECT_FLOAT_EQ(s.sister->local_position.x, 0);
  EXPECT_EQ(s.label->alignment, 1);
  s.Finish();
  EXPECT_EQ(s.label->text, "Bye");
  EXPECT_EQ(s.Action(), "back");
  EXPECT_FALSE(s.up->blocker->active_self());
}

TEST(TextShow, ATapWhileTypingCompletesTheEntry) {
  TextScene s({TextEvent{"Ev",
                         {Entry(SelectCharacter::System, "abc\ndef", {{"def", "[w0.5]"}}),
                          Entry(SelectCharacter::System, "next"), EndEntry()}}});
  s.gm->TextShow("Ev", 0);
  s.Frames(9);
  EXPECT_EQ(s.label->text, "ab");
  s.gm->TextChange();  // not complete: skip, same entry
  EXPECT_EQ(s.gm->text_pointer, 0);
  EXPECT_EQ(s.label->text, "abc\ndef");
  EXPECT_TRUE(s.text->text_completed);
  s.Frames(120);
  EXPECT_EQ(s.label->text, "abc\ndef");
  EXPECT_EQ(s.Action(), "tap");
  s.gm->TextChange();
  EXPECT_EQ(s.gm->text_pointer, 1);
  EXPECT_EQ(s.label->text, "n");
  s.gm->TextChange();  // skip the last entry: the back button comes at once
  EXPECT_EQ(s.label->text, "next");
  EXPECT_EQ(s.Action(), "back");
  EXPECT_FALSE(s.up->blocker->active_self());
}

TEST(TextShow, AnOvertakenTextDoesNotTurnTheNewOneToBack) {
  TextScene s({TextEvent{"Short", {Entry(SelectCharacter::System, "abcdef"), EndEntry()}},
               TextEvent{"Long",
                         {Entry(SelectCharacter::System, "x"), Entry(SelectCharacter::System, "y"),
                          EndEntry()}}});
  s.gm->TextShow("Short", 0);  // its only entry is the last: it would end with "back"
  s.Frames(3);
  s.gm->TextShow("Long", 0);
  s.Frames(120);
  EXPECT_EQ(s.label->text, "x");
  EXPECT_EQ(s.Action(), "tap");
  EXPECT_TRUE(s.up->blocker->active_self());
  EXPECT_TRUE(s.item_cover->active_self());
}

// A text event that is not in the scene cannot be read or tapped through: the window is not left
// open with a tap button that does nothing. It closes as after a text's end, also over a text that
// was still running, and the warning names the event and the scene.
TEST(TextShow, AnUnknownEventIsLoggedAndTheWindowCloses) {
  for (bool text_running : {false, true}) {
    LogCapture log;
    TextScene s({Conversation()});
    if (text_running) {
      s.gm->TextShow("Talk", 0);
      s.Frames(2);
      ASSERT_FALSE(s.text->text_completed);
      ASSERT_TRUE(s.item_cover->active_self());
    }
    s.gm->TextShow("NoSuchEvent", 2);
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"warning: text event \"NoSuchEvent\" is not in scene "
                                       "Stage01; the message window closes"})
        << text_running;
    EXPECT_FALSE(s.tool->bottom.text_frame->active_self()) << text_running;
    EXPECT_FALSE(s.tool->bottom.chara_frame->active_self()) << text_running;
    EXPECT_EQ(s.Action(), "back") << text_running;
    EXPECT_FALSE(s.up->blocker->active_self()) << text_running;
    EXPECT_FALSE(s.item_cover->active_self()) << text_running;
    EXPECT_EQ(s.text->now_event, nullptr) << text_running;
    EXPECT_EQ(s.gm->text_pointer, 0) << text_running;
    // The abandoned text types no further and does not reopen anything.
    const std::string shown = s.label->text;
    s.Frames(120);
    EXPECT_EQ(s.label->text, shown) << text_running;
    EXPECT_TRUE(s.text->text_completed) << text_running;
    EXPECT_EQ(s.Action(), "back") << text_running;
  }
}

TEST(TextShow, MinusOneStartsAtTheFirstEntry) {
  TextScene s({Conversation()});
  s.gm->TextShow("Talk", -1);
  EXPECT_EQ(s.gm->text_pointer, 0);
  EXPECT_EQ(s.label->text, "H");
}

TEST(TextShow, FindsTheFirstEventOfThatName) {
  TextScene s({TextEvent{"Ev", {Entry(SelectCharacter::System, "first"), EndEntry()}},
               TextEvent{"Ev", {Entry(SelectCharacter::System, "second"), EndEntry()}}});
  EXPECT_EQ(s.gm->FindText("Ev"), &s.gm->stage_text[0]);
  EXPECT_EQ(s.gm->FindText("ev"), nullptr);
  s.gm->TextShow("Ev", 0);
  EXPECT_EQ(s.label->text, "f");
}

TEST(TextShow, ATextWithoutItsEndMarkerEndsAtTheEventsEnd) {
  TextScene s({TextEvent{"Ev", {Entry(SelectCharacter::System, "only")}}});
  s.gm->TextShow("Ev", 0);
  s.Finish();
  EXPECT_EQ(s.Action(), "back");
  s.gm->TextChange();  // past the end: nothing to show, nothing breaks
  EXPECT_EQ(s.label->text, "only");
}

struct ColourCase {
  const char* name;
  Color speaker;
  Color entry;
  Color expected;
};

void PrintTo(const ColourCase& c, std::ostream* os) {
  *os << c.name;
}

class SpeakerColourTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(SpeakerColourTest, OwnColourOverridesTheEntrysColour) {
  const ColourCase& c = GetParam();
  TextParameter p = Entry(SelectCharacter::Brother, "x");
  p.text_color = c.entry;
  TextScene s({TextEvent{"Ev", {p, EndEntry()}}});
  s.chara->setting[1].chara_color = c.speaker;
  s.gm->TextShow("Ev", 0);
  EXPECT_EQ(s.label->color, c.expected);
}

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};

INSTANTIATE_TEST_SUITE_P(
    Speakers, SpeakerColourTest,
    ::testing::Values(ColourCase{"WhiteSpeakerKeepsTheEntrysColour", Color::White(), kRed, kRed},
                      ColourCase{"OwnColourWins", kBlue, kRed, kBlue},
                      ColourCase{"NearlyWhiteCountsAsWhite", {1, 1, 0.999999f, 1}, kRed, kRed},
                      ColourCase{
                          "TranslucentWhiteIsAColour", {1, 1, 1, 0.5f}, kRed, {1, 1, 1, 0.5f}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextShow, SpeakerWithoutSettingIsWhite) {
  TextParameter p = Entry(SelectCharacter::Guide, "x");
  p.text_color = kRed;
  TextScene s({TextEvent{"Ev", {p, EndEntry()}}});
  s.gm->TextShow("Ev", 0);
  EXPECT_EQ(s.label->color, kRed);
}

TEST(TextClose, HidesTheWindowAndThePortraits) {
  TextScene s({Conversation()});
  s.gm->TextShow("Talk", 0);
  s.Finish();
  s.gm->TextChange();
  s.Finish();
  s.gm->TextClose();
  EXPECT_EQ(s.gm->text_pointer, 0);
  EXPECT_FALSE(s.tool->bottom.text_frame->active_self());
  EXPECT_FALSE(s.tool->bottom.chara_frame->active_self());
  EXPECT_EQ(s.text->now_event, nullptr);
  EXPECT_FALSE(s.sister->active_self());
  EXPECT_FALSE(s.brother->active_self());
}

TEST(CommonText, OtherCloseUpsOnlyCloseTheWindow) {
  TextScene s({Conversation()});
  s.gm->TextShow("Talk", 3);
  s.Finish();
  s.gm->CommonText("Sc00_Drawer");
  EXPECT_FALSE(s.tool->bottom.text_frame->active_self());
  EXPECT_EQ(s.text->now_event, nullptr);
}

TEST(CommonText, TheTextBackdropClosesEveryCloseUp) {
  TextScene s({Conversation()});
  s.up->up_data = {"TextUp"};
  s.up->now_up = "TextUp";
  s.gm->TextShow("Talk", 3);
  s.Finish();
  ASSERT_EQ(s.Action(), "back");
  s.gm->CommonText("TextUp");
  EXPECT_EQ(s.up->now_up, "");
  EXPECT_TRUE(s.up->up_data.empty());
  EXPECT_EQ(s.Action(), "");
  EXPECT_FALSE(s.tool->bottom.text_frame->active_self());
  EXPECT_EQ(s.text->now_event, nullptr);
}

// --- portraits ---

struct PlacementCase {
  const char* name;
  SelectSituation situ;
  bool sister_shown;   // the sister stands at the left beforehand
  bool brother_shown;  // the brother stands at the right beforehand
  bool guide_shown;
  float guide_x;
};

void PrintTo(const PlacementCase& c, std::ostream* os) {
  *os << c.name;
}

class TextCharacterTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(TextCharacterTest, PlacesTheSpeaker) {
  const PlacementCase& c = GetParam();
  TextScene s;
  Object& guide = s.sister->parent()->CreateChild("Guide");
  guide.local_position = {7, 99, 3};
  guide.SetActive(false);
  s.chara->setting.push_back(Speaker("Guide", SelectCharacter::Guide, &guide));
  s.chara->CharacterShow(SelectCharacter::Sister, "Left");
  s.chara->CharacterShow(SelectCharacter::Brother, "Right");
  s.gm->TextCharacter(SelectCharacter::Guide, c.situ);
  EXPECT_EQ(s.sister->active_self(), c.sister_shown);
  EXPECT_EQ(s.brother->active_self(), c.brother_shown);
  EXPECT_EQ(guide.active_self(), c.guide_shown);
  EXPECT_FLOAT_EQ(guide.local_position.x, c.guide_x);
  EXPECT_FLOAT_EQ(guide.local_position.y, 99);  // only x moves
  EXPECT_FLOAT_EQ(guide.local_position.z, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Situations, TextCharacterTest,
    ::testing::Values(
        PlacementCase{"None", SelectSituation::None, true, true, false, 7},
        PlacementCase{"SingleLeft", SelectSituation::Single_Left, false, false, true, -300},
        PlacementCase{"SingleRight", SelectSituation::Single_Right, false, false, true, 300},
        PlacementCase{"SingleCenter", SelectSituation::Single_Center, false, false, true, 0},
        PlacementCase{"MultiLeft", SelectSituation::Multi_Left, false, true, true, -300},
        PlacementCase{"MultiRight", SelectSituation::Multi_Right, true, false, true, 300},
        PlacementCase{"MultiCenter", SelectSituation::Multi_Center, true, true, true, 0},
        PlacementCase{"TextOnly", SelectSituation::TextOnly, false, false, false, 7}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UI_Character, ShowResetsThePortraitColourAndRecordsItsPlace) {
  TextScene s;
  s.chara->CharacterShow(SelectCharacter::Sister, "Right");
  EXPECT_EQ(s.sister->Get<Sprite>()->color, Color::White());
  EXPECT_EQ(s.chara->setting[0].now_position, "right");
  s.chara->CharacterHide("left");
  EXPECT_TRUE(s.sister->active_self());
  s.chara->CharacterHide("right");
  EXPECT_FALSE(s.sister->active_self());
  EXPECT_EQ(s.chara->setting[0].now_position, "right");  // kept after hiding
  s.chara->CharacterShow(SelectCharacter::Sister, "TextOnly");
  EXPECT_FALSE(s.sister->active_self());
}

TEST(UI_Character, LookUpsByTag) {
  TextScene s;
  s.chara->setting.push_back(
      Speaker("Second sister", SelectCharacter::Sister, nullptr, nullptr, kBlue));
  s.chara->setting[0].chara_color = kRed;
  EXPECT_EQ(s.chara->CharacterName(SelectCharacter::Sister), "Sister");
  EXPECT_EQ(s.chara->CharacterName(SelectCharacter::Neko), "");
  EXPECT_EQ(s.chara->GetCharacterColor(SelectCharacter::Sister), kRed);
  EXPECT_EQ(s.chara->GetCharacterColor(SelectCharacter::Neko), Color::White());
  Sprite second_face;
  s.chara->setting[2].chara_face = &second_face;
  s.chara->CharacterFace(SelectCharacter::Sister, "sister_cry");
  EXPECT_EQ(s.sister_face->sprite_name, "sister_cry");
  EXPECT_EQ(second_face.sprite_name, "sister_cry");  // every speaker with the tag
}

TEST(UI_Character, PortraitWithoutObjectIsSkipped) {
  TextScene s;
  s.chara->setting.push_back(Speaker("Voice", SelectCharacter::Unknown));
  s.chara->CharacterShow(SelectCharacter::Unknown, "Left");
  EXPECT_EQ(s.chara->setting[2].now_position, "");
  s.chara->CharacterHide("all");
}

// --- scene files ---

TEST(TextComponents, BuildFromASceneFile) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("qm_text_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "scenes");
  std::filesystem::create_directories(dir / "text" / "en");
  std::ofstream(dir / "scenes" / "S.yaml") << R"(scene: S
objects:
  - name: Window
    space: ui
    components: [{type: UI_Text, fields: {text_labels: Label, default_wait: 0.05}}]
    children:
      - {name: Label, label: {text: ""}}
  - name: Portraits
    space: ui
    components:
      - type: UI_Character
        fields:
          chara_left: Left
          chara_right: Right
          chara_center: Center
          name_labels: Name
          setting:
            - {name: Sister, chara_obj: Sister, chara_face: Face, chara_color: "#FF000080",
               tag: Sister}
    children:
      - {name: Left, position: [-300, 0]}
      - {name: Right, position: [300, 0]}
      - {name: Center}
      - {name: Name, label: {text: ""}}
      - name: Sister
        sprite: {name: sister}
        children: [{name: Face, sprite: {name: face}}]
  - name: Button
    space: ui
    button:
      on_click: ["Window:UI_Text.StopScroll", "Portraits:UI_Character.CharacterHide": all]
)";
  ComponentRegistry registry;
  RegisterEngineComponents(registry);
  RegisterTextComponents(registry);
  HeadlessAudio audio;
  MemoryPrefs prefs;
  Engine engine{Platform{.audio = &audio, .prefs = &prefs}};
  Problems problems;
  ContentLibrary lib(registry, dir, "en");
  lib.Load(problems);
  std::unique_ptr<Scene> scene = lib.Build(engine, "S", problems);
  std::filesystem::remove_all(dir);
  std::string report;
  for (const auto& p : problems) report += p.ToString() + "\n";
  ASSERT_TRUE(scene) << report;
  UI_Text* text = scene->Find("Window")->Get<UI_Text>();
  UI_Character* chara = scene->Find("Portraits")->Get<UI_Character>();
  ASSERT_TRUE(text && chara);
  EXPECT_EQ(text->text_labels, scene->Find("Label")->Get<Label>());
  EXPECT_FLOAT_EQ(text->default_wait, 0.05f);
  ASSERT_EQ(chara->setting.size(), 1u);
  EXPECT_EQ(chara->setting[0].tag, SelectCharacter::Sister);
  EXPECT_EQ(chara->setting[0].chara_obj, scene->Find("Sister"));
  EXPECT_EQ(chara->setting[0].chara_face, scene->Find("Face")->Get<Sprite>());
  EXPECT_FLOAT_EQ(chara->setting[0].chara_color.a, 128.0f / 255.0f);
  EXPECT_EQ(chara->chara_left, scene->Find("Left"));
}

}  // namespace
}  // namespace qm
