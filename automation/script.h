// Walkthrough scripts as text: one command per line, parsed and checked in full before anything
// runs. Owns the command records and the parser; running them is the ScriptRunner's job.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "persistence/save_keys.h"

namespace qm {

enum class CommandKind {
  Tap,         // tap NAME
  TapAt,       // tap-at X Y
  Press,       // press HANDLER [N]
  Drag,        // drag NAME X Y
  Enter,       // enter PANEL [TEXT], or enter FIELD TEXT (a text field)
  Compose,     // compose FIELD TEXT: the input method's composition, not committed
  Move,        // move N
  Wait,        // wait SECONDS
  Settle,      // settle [MAX]
  Expect,      // expect WHAT ARGS...
  Until,       // until MAX expect WHAT ARGS... (frames run until the check holds)
  Dump,        // dump [NAME]
  Log,         // log TEXT
  Screenshot,  // screenshot FILE
  SetPref,     // set-pref KEY VALUE (only before every other command)
  Network,     // network on|off
  Ads,         // ads rewarded|interstitial FILL, ads reward, ads close
};

enum class ExpectKind {
  Scene,
  Requested,  // the last scene a load was asked for (built or not)
  Location,
  Closeup,
  Item,
  NoItem,
  Selected,
  Shown,
  Hidden,
  Text,
  Label,  // the label of the shown object NAME holds the text
  Pref,
  NoPref,
  Sound,
  Button,
  NoButton,
  Music,      // the music entry playing now
  Lit,        // shown and drawn more than half opaque
  Unlit,      // hidden, or drawn at most half opaque
  Typing,     // the message window is still typing its text
  NoTyping,   // it is not
  Video,      // a video player's state: playing, paused or stopped
  Ad,         // the ad on screen: rewarded, interstitial, banner, rectangle or none
  WebView,    // the address the shown web view in front last asked for
  NoWebView,  // no web view is shown
  Opened,     // the device was asked to open that address (in its browser)
  NoOpened,   // it was asked to open nothing
};

struct Command {
  int line = 0;        // 1-based line in the script file
  std::string source;  // the line as written, trimmed (for failure messages)
  CommandKind kind = CommandKind::Log;
  ExpectKind expect = ExpectKind::Scene;  // for Expect only
  std::string name;  // NAME, HANDLER, PANEL, KEY, the ads action; empty when not given
  std::string text;  // TEXT, SUBSTRING, VALUE, FILE; `has_text` says whether it was given
  bool has_text = false;
  double x = 0, y = 0;  // tap-at, drag
  double seconds = 0;   // wait, settle
  bool on = false;      // network on|off
  int number = 0;       // move N, expect location N, press index
  // set-pref: the key's type in the save and, for a number key, the value (`text` as written).
  keys::StoreType pref_type = keys::StoreType::Text;
  double pref_number = 0;
};

struct ScriptError {
  int line = 0;
  std::string message;
};

struct Script {
  std::string file;  // as given (used as the prefix of every message)
  std::vector<Command> commands;
};

// Parses a whole script into `out.commands`. A '#' at the start of a line or after a blank starts
// a comment (so a text argument cannot hold " #"); blank lines are skipped. Every malformed line
// is reported; `out` is only meant to be run when the returned list is empty. `set-pref` lines
// come before every other command (the save is seeded before the scene starts) and name a key of
// the save with a value of its type.
// Numbers are limited to what a run can do: a script of at most kMaxScriptBytes, waits and time
// limits of at most kMaxSeconds, positions within kMaxCoordinate of the origin, button and
// location numbers of at most kMaxIndex, and set-pref values that fit the key's type.
inline constexpr size_t kMaxScriptBytes = 1 << 20;
inline constexpr double kMaxSeconds = 600;
inline constexpr double kMaxCoordinate = 100000;
inline constexpr int kMaxIndex = 9999;
std::vector<ScriptError> ParseScript(std::string_view text, Script& out);

// The name a command is written with ("tap", "expect", ...), for messages.
std::string_view CommandName(CommandKind k);

}  // namespace qm
