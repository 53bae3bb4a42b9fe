/*
 * Feeds script text to ParseScript and checks both of its results: the list of errors it returns
 * and the commands it places in the Script passed second. Valid text must give no errors and one
 * command per instruction, with its arguments sorted into typed fields. Malformed text must give
 * an error carrying a 1-based line number and a message that says why. The tests share no state,
 * since each parse starts from a Script of its own. Nothing is run here, so the checks cover
 * parsing alone.
 */
#include "automation/script.h"

#include <gtest/gtest.h>

#include <string>

namespace qm {
namespace {

TEST(ScriptParser, ReadsEveryCommandWithItsArguments) {
  Script s;
  const auto errors = ParseScript(
      "# a walkthrough\n"
      "\n"
      "tap Bell   # ring it\n"
      "tap-at 540 960.5\n"
      "press BtnItemSelect 2\n"
      "press BtnBack\n"
      "drag Slider 100 -20\n"
      "enter St01_Input 1 2 3\n"
      "enter St01_Input\n"
      "move 4\n"
      "wait 1.5\n"
      "settle\n"
      "settle 5\n"
      "expect text Hello there, friend\n"
      "expect pref ClearStage1 Clear\n"
      "expect location 3\n"
      "dump\n"
      "log item#7 done  # trailing comment\n",
      s);
  // The message reads errors[0] only when the assertion fails, and then the list has at least one
  // entry, so an empty list is never indexed.
  ASSERT_TRUE(errors.empty()) << errors[0].line << ": " << errors[0].message;
  // The text has 18 lines; the comment line and the blank one yield no command, which leaves 16.
  // The indexes below count commands, not lines.
  ASSERT_EQ(s.commands.size(), 16u);
  const auto& c = s.commands;
  EXPECT_EQ(c[0].kind, CommandKind::Tap);
  EXPECT_EQ(c[0].name, "Bell");
  EXPECT_EQ(c[0].line, 3);
  // The source keeps the instruction without its trailing comment and without the spaces before
  // the "#".
  EXPECT_EQ(c[0].source, "tap Bell");
  EXPECT_EQ(c[1].kind, CommandKind::TapAt);
  EXPECT_DOUBLE_EQ(c[1].x, 540);
  EXPECT_DOUBLE_EQ(c[1].y, 960.5);
  EXPECT_EQ(c[2].number, 2);
  EXPECT_EQ(c[3].number, 0);  // the first matching button by default
  EXPECT_DOUBLE_EQ(c[4].y, -20);
  EXPECT_EQ(c[5].name, "St01_Input");
  // has_text tells "enter St01_Input 1 2 3" from a bare "enter St01_Input". The text keeps its
  // inner spaces and stays one argument.
  EXPECT_TRUE(c[5].has_text);
  EXPECT_EQ(c[5].text, "1 2 3");
  EXPECT_FALSE(c[6].has_text);
  EXPECT_EQ(c[7].number, 4);
  EXPECT_DOUBLE_EQ(c[8].seconds, 1.5);
  // A settle without MAX gets 30 seconds; the next command shows that a given value replaces it.
  EXPECT_DOUBLE_EQ(c[9].seconds, 30);
  EXPECT_DOUBLE_EQ(c[10].seconds, 5);
  EXPECT_EQ(c[11].expect, ExpectKind::Text);
  EXPECT_EQ(c[11].text, "Hello there, friend");
  EXPECT_EQ(c[12].expect, ExpectKind::Pref);
  EXPECT_EQ(c[12].name, "ClearStage1");
  EXPECT_EQ(c[12].text, "Clear");
  // "expect location" puts its number in the same field that move and press use.
  EXPECT_EQ(c[13].number, 3);
  EXPECT_TRUE(c[14].name.empty());
  EXPECT_EQ(c[15].text, "item#7 done");  // a "#" inside a word is not a comment
}

// Table-driven: a new rule of the parser needs only a new row. Each reason is matched as a
// substring, so a row may quote just the part of the message that matters to it.
TEST(ScriptParser, RejectsMalformedLinesWithTheReason) {
  struct Case {
    const char* line;
    const char* reason;  // part of the message
  };
  // Near misses are paired with the rule they break. In "until expect scene Title" the word expect
  // stands where MAX belongs, so the complaint is about MAX; in "until 5 tap Bell" MAX is fine,
  // but only an expect may follow it. A row can also depend on the line placed before it: the
  // set-pref row is refused for its position, because a log command precedes it.
  const Case cases[] = {
      {"jump Bell", "unknown command \"jump\""},
      {"tap", "wrong number of arguments for tap: got 0"},
      {"tap Bell Lamp", "wrong number of arguments for tap: got 2"},
      {"tap-at 10", "usage: tap-at X Y"},
      {"tap-at ten 10", "X must be a number, got \"ten\""},
      {"tap-at 10 nan", "Y must be a number"},
      {"press", "usage: press HANDLER [N]"},
      {"press BtnItemSelect -1", "N must be a whole number from 0"},
      {"press BtnItemSelect 1.5", "N must be a whole number from 0"},
      {"drag Slider 10", "usage: drag NAME X Y"},
      {"drag Slider 10 up", "Y must be a number"},
      {"enter", "usage: enter PANEL [TEXT]"},
      {"move left", "N must be a location number"},
      {"move", "usage: move N"},
      {"wait", "usage: wait SECONDS"},
      {"wait soon", "SECONDS must be a number"},
      {"wait -1", "must not be negative"},
      {"settle 0", "MAX must be above 0"},
      {"settle 1 2", "usage: settle [MAX]"},
      {"until expect scene Title", "until: MAX must be a number of seconds"},
      {"until 0 expect scene Title", "until: MAX must be a number of seconds above 0"},
      {"until 1e9 expect scene Title", "at most 600"},
      {"until 5 tap Bell", "usage: until MAX expect WHAT"},
      {"until 5 expect colour red", "unknown check \"colour\""},
      {"expect", "expect needs what to check"},
      {"expect colour red", "unknown check \"colour\""},
      {"expect shown", "usage: expect shown NAME"},
      {"expect shown A B", "wrong number of arguments for expect shown: got 2"},
      {"expect location three", "expect location N"},
      {"expect text", "the text is missing"},
      {"expect pref ClearStage1", "usage: expect pref KEY VALUE"},
      {"expect sound", "usage: expect sound NAME"},
      {"expect no-button", "usage: expect no-button HANDLER"},
      {"expect music", "usage: expect music NAME|none"},
      {"expect music stage title", "wrong number of arguments for expect music: got 2"},
      {"expect typing now", "usage: expect typing takes no argument, got \"now\""},
      {"expect no-typing 1", "usage: expect no-typing takes no argument"},
      {"expect video Movie", "usage: expect video NAME playing|paused|stopped"},
      {"expect video Movie running", "usage: expect video NAME playing|paused|stopped, got"},
      {"expect webview", "usage: expect webview URL"},
      {"expect no-webview https://a.example/", "usage: expect no-webview takes no argument"},
      {"expect opened", "usage: expect opened URL"},
      {"expect no-opened now", "usage: expect no-opened takes no argument"},
      {"set-pref LastStage 3", "set-pref after other commands"},
      {"dump A B", "usage: dump [NAME]"},
      {"network", "usage: network on|off"},
      {"network maybe", "network: on or off, got \"maybe\""},
      {"network on off", "wrong number of arguments for network: got 2"},
      // Numbers a run cannot carry out: each is refused with its limit, not run wrongly.
      {"wait 1e9", "wait: SECONDS must be at most 600 seconds, got 1e9"},
      {"wait 600.5", "at most 600 seconds"},
      {"settle 1e12", "settle: MAX must be at most 600 seconds"},
      {"until 601 expect scene Title", "at most 600"},
      {"tap-at 1e300 5", "tap-at: X must be from -100000 to 100000, got 1e300"},
      {"tap-at 5 -100001", "Y must be from -100000 to 100000"},
      {"drag Slider 0 1e20", "drag: Y must be from -100000 to 100000"},
      {"press BtnItemSelect 10000", "N must be a whole number from 0 to 9999"},
      {"press BtnItemSelect 99999999999", "N must be a whole number from 0 to 9999"},
      {"move 10000", "move: N must be a location number from 0 to 9999"},
  };
  for (const Case& c : cases) {
    Script s;
    // Valid lines on both sides show that the bad line alone is reported, under its own number 2,
    // and that the line after it causes no further error.
    const std::string text = std::string("log first\n") + c.line + "\nlog last\n";
    const auto errors = ParseScript(text, s);
    // Must be an ASSERT, because the checks below index errors[0]. A wrong count ends the whole
    // test, so later rows are not tried, while a failed EXPECT lets the loop go on.
    ASSERT_EQ(errors.size(), 1u) << c.line;
    EXPECT_EQ(errors[0].line, 2) << c.line;
    EXPECT_NE(errors[0].message.find(c.reason), std::string::npos)
        << c.line << " gave: " << errors[0].message;
  }
}

// The limits are inclusive: 600 passes here while 600.5 is refused above, and 9999 passes while
// 10000 is refused. A wait of 0 is also valid, unlike a settle or until of 0.
TEST(ScriptParser, TakesNumbersUpToTheirLimits) {
  Script s;
  const auto errors = ParseScript(
      "wait 600\nsettle 600\nuntil 600 expect scene Title\ntap-at -100000 100000\n"
      "drag Slider 100000 -100000\npress BtnItemSelect 9999\nmove 9999\nwait 0\n",
      s);
  ASSERT_TRUE(errors.empty()) << errors[0].line << ": " << errors[0].message;
  // The until line counts as one command, not as an until plus an expect, so tap-at has index 3
  // and move index 6.
  ASSERT_EQ(s.commands.size(), 8u);
  EXPECT_DOUBLE_EQ(s.commands[0].seconds, 600);
  EXPECT_DOUBLE_EQ(s.commands[3].x, -100000);
  EXPECT_EQ(s.commands[6].number, 9999);
}

TEST(ScriptParser, RefusesAnOversizedScriptAsAWhole) {
  Script s;
  // Every line is valid by itself, so size is the only ground for refusal. The loop stops at the
  // first length above the limit: with 38 bytes a line and a limit of 1048576, 27594 lines make
  // 1048572 bytes and still fit, and one more gives 1048610.
  std::string text;
  while (text.size() <= kMaxScriptBytes) text += "log a line of a very long walkthrough\n";
  const auto errors = ParseScript(text, s);
  ASSERT_EQ(errors.size(), 1u);
  // The limit is spelled out in the message, so a change to kMaxScriptBytes needs a change here as
  // well.
  EXPECT_NE(errors[0].message.find("more than the 1048576 a script may hold"), std::string::npos)
      << errors[0].message;
  // No command is kept from the part that would have fitted, so a cut-off script cannot pass for a
  // complete one.
  EXPECT_TRUE(s.commands.empty());
}

TEST(ScriptParser, ReportsEveryMalformedLineNotOnlyTheFirst) {
  Script s;
  const auto errors = ParseScript("tap\nwait 1\nfly\n  # fine\nexpect nothing here\n", s);
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0].line, 1);
  EXPECT_EQ(errors[1].line, 3);
  EXPECT_EQ(errors[2].line, 5);
}

TEST(ScriptParser, ReadsTheMusicAndTypingChecks) {
  Script s;
  ASSERT_TRUE(ParseScript("expect music stage\nexpect music none\nexpect typing\n"
                          "expect no-typing\n",
                          s)
                  .empty());
  ASSERT_EQ(s.commands.size(), 4u);
  EXPECT_EQ(s.commands[0].expect, ExpectKind::Music);
  EXPECT_EQ(s.commands[0].name, "stage");
  // The word none arrives in name just as stage does, not as an empty name.
  EXPECT_EQ(s.commands[1].name, "none");
  EXPECT_EQ(s.commands[2].expect, ExpectKind::Typing);
  EXPECT_EQ(s.commands[3].expect, ExpectKind::NoTyping);
}

// set-pref names a key of the save and a value of that key's type, and comes before every other
// command: the save is seeded before the scene starts.
TEST(ScriptParser, SetPrefTakesAKeyOfTheSaveWithAValueOfItsTypeBeforeAnythingElse) {
  Script s;
  const auto errors = ParseScript(
      "# seeds\n"
      "set-pref LastStage 3\n"
      "set-pref fade_min 1.25\n"
      "set-pref get_money true  # stage 2 reads it\n"
      "set-pref ClearStage1 Clear\n"
      "set-pref title_events server check\n"
      "\n"
      "expect pref LastStage 3\n",
      s);
  ASSERT_TRUE(errors.empty()) << errors[0].line << ": " << errors[0].message;
  ASSERT_EQ(s.commands.size(), 6u);
  const auto& c = s.commands;
  EXPECT_EQ(c[0].kind, CommandKind::SetPref);
  EXPECT_EQ(c[0].name, "LastStage");
  // The type follows from the key, not from how the value looks: get_money is a Text key, so its
  // "true" below stays a string. Int and Float values both arrive in pref_number.
  EXPECT_EQ(c[0].pref_type, keys::StoreType::Int);
  EXPECT_DOUBLE_EQ(c[0].pref_number, 3);
  EXPECT_EQ(c[1].pref_type, keys::StoreType::Float);
  EXPECT_DOUBLE_EQ(c[1].pref_number, 1.25);
  EXPECT_EQ(c[2].pref_type, keys::StoreType::Text);
  EXPECT_EQ(c[2].text, "true");
  EXPECT_EQ(c[3].name, "ClearStage1");
  EXPECT_EQ(c[3].pref_type, keys::StoreType::Text);
  EXPECT_EQ(c[4].text, "server check");  // a text value runs to the line's end

  struct Case {
    const char* line;
    const char* reason;
  };
  // 99999999999 is a whole number but exceeds a 32-bit int, and 1e300 is a valid double but
  // exceeds the largest float, about 3.4e38. Keys must match exactly: getmoney is refused although
  // get_money exists.
  const Case cases[] = {
      {"set-pref", "usage: set-pref KEY VALUE"},
      {"set-pref LastStage", "usage: set-pref KEY VALUE"},
      {"set-pref LastStage three", "LastStage holds a whole number, got \"three\""},
      {"set-pref LastStage 1.5", "LastStage holds a whole number"},
      {"set-pref LastStage 99999999999", "LastStage holds a whole number"},
      {"set-pref fade_max soon", "fade_max holds a number that fits a float, got \"soon\""},
      {"set-pref fade_max 1e300", "fade_max holds a number that fits a float, got \"1e300\""},
      {"set-pref getmoney true", "\"getmoney\" is not a key of the save"},
  };
  for (const Case& k : cases) {
    Script bad;
    // The line before is itself a set-pref, so the order rule is met and the error can only come
    // from the key or the value.
    const auto errs = ParseScript(std::string("set-pref LastStage 1\n") + k.line + "\n", bad);
    ASSERT_EQ(errs.size(), 1u) << k.line;
    EXPECT_EQ(errs[0].line, 2) << k.line;
    EXPECT_NE(errs[0].message.find(k.reason), std::string::npos)
        << k.line << " gave: " << errs[0].message;
  }
  // The set-pref here is well formed, so its place after wait is the sole reason for the error.
  // One earlier command of another kind is enough.
  Script late;
  const auto errs = ParseScript("wait 1\nset-pref LastStage 1\n", late);
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(errs[0].line, 2);
  EXPECT_EQ(errs[0].message,
            "set-pref after other commands: the save is seeded before the scene starts, so "
            "set-pref lines come first");
}

// Unlike set-pref, network may follow other commands, so a script can switch it off and back on
// midway.
TEST(ScriptParse, NetworkTakesOnOrOffAnywhereInTheScript) {
  Script s;
  const auto errors = ParseScript("network off\nwait 1\nnetwork on\n", s);
  ASSERT_TRUE(errors.empty()) << errors[0].message;
  ASSERT_EQ(s.commands.size(), 3u);
  EXPECT_EQ(s.commands[0].kind, CommandKind::Network);
  EXPECT_FALSE(s.commands[0].on);
  EXPECT_EQ(s.commands[2].kind, CommandKind::Network);
  EXPECT_TRUE(s.commands[2].on);
  // CommandName gives back the word as it is written in a script.
  EXPECT_EQ(CommandName(CommandKind::Network), "network");
}

}  // namespace
}  // namespace qm
