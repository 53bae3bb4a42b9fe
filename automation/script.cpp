/*
 * Turns the text of a walkthrough script into a list of commands, one per line, and gathers an
 * error for each line it cannot read. ParseScript cuts the text into lines, drops comments and
 * blank lines, and hands what remains to ParseLine, which reads the first word as the verb and
 * fills a Command by that verb's own rules. The parsing helpers pass string views into the
 * caller's text, so that text must outlive the parse. Inside the parser an empty error string
 * means success. Nothing is executed here: limits and argument forms are checked up front.
 */
#include "automation/script.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <map>

#include "backends/simads/sim_ads_config.h"

namespace qm {

namespace {

// The carriage return counts as a blank, so a script with Windows line ends parses like one
// without. Text of blanks only gives an empty view.
std::string_view Trim(std::string_view s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Splits off the first whitespace-separated word; `rest` gets what follows, trimmed.
std::string_view NextWord(std::string_view s, std::string_view* rest) {
  // Trimming first puts the word at position 0, so an empty result can only mean that no word is
  // left. With "  drag key 10 20" the word is "drag" and `rest` is "key 10 20".
  s = Trim(s);
  const auto e = s.find_first_of(" \t");
  if (e == std::string_view::npos) {
    *rest = {};
    return s;
  }
  *rest = Trim(s.substr(e));
  return s.substr(0, e);
}

std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> out;
  std::string_view rest;
  // `rest` may be both input and output because NextWord takes its text by value, before it writes
  // through the pointer.
  for (std::string_view w = NextWord(s, &rest); !w.empty(); w = NextWord(rest, &rest))
    out.push_back(w);
  return out;
}

// from_chars takes no leading plus sign, so one is removed first: "+5" reads as 5. The whole word
// must be used up, which refuses "1.5s", and isfinite refuses "inf" and "nan", which from_chars
// itself accepts. On failure `*out` is left alone.
bool ParseNumber(std::string_view s, double* out) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// Accepts a minus sign but no plus sign, and refuses "1.5" because reading stops at the point. A
// value too large for an int comes back as an error code, not as a wrapped number. `*out` changes
// only on success.
bool ParseInt(std::string_view s, int* out) {
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return false;
  *out = v;
  return true;
}

// A '#' at the start of a line or after a blank starts a comment that runs to the line's end.
std::string_view StripComment(std::string_view line) {
  // A '#' inside a word is kept: "tap Key#2 # open it" becomes "tap Key#2 ", whose last blank the
  // caller trims. There is no escape, so free text cannot hold a '#' that follows a blank.
  for (size_t i = 0; i < line.size(); ++i)
    if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
      return line.substr(0, i);
  return line;
}

// One row of the check table. `shape` tells ParseLine how to read what follows the check's name:
// one word, a whole number, the whole remaining text, a word followed by text, or nothing.
struct ExpectForm {
  ExpectKind kind;
  const char* usage;
  enum Shape { Name, Int, Rest, KeyValue, Nothing } shape;
};

// Built on the first call and shared afterwards. A new check whose arguments fit an existing shape
// needs only a row here for parsing; `ad` and `video` also have their values restricted in
// ParseLine.
const std::map<std::string_view, ExpectForm>& ExpectTable() {
  static const std::map<std::string_view, ExpectForm> t = {
      {"scene", {ExpectKind::Scene, "expect scene NAME", ExpectForm::Name}},
      {"requested", {ExpectKind::Requested, "expect requested NAME", ExpectForm::Name}},
      {"location", {ExpectKind::Location, "expect location N", ExpectForm::Int}},
      {"closeup", {ExpectKind::Closeup, "expect closeup NAME|none", ExpectForm::Name}},
      {"item", {ExpectKind::Item, "expect item NAME", ExpectForm::Name}},
      {"no-item", {ExpectKind::NoItem, "expect no-item NAME", ExpectForm::Name}},
      {"selected", {ExpectKind::Selected, "expect selected NAME|none", ExpectForm::Name}},
      {"shown", {ExpectKind::Shown, "expect shown NAME", ExpectForm::Name}},
      {"hidden", {ExpectKind::Hidden, "expect hidden NAME", ExpectForm::Name}},
      {"text", {ExpectKind::Text, "expect text SUBSTRING", ExpectForm::Rest}},
      {"label", {ExpectKind::Label, "expect label NAME SUBSTRING", ExpectForm::KeyValue}},
      {"pref", {ExpectKind::Pref, "expect pref KEY VALUE", ExpectForm::KeyValue}},
      {"no-pref", {ExpectKind::NoPref, "expect no-pref KEY", ExpectForm::Name}},
      {"sound", {ExpectKind::Sound, "expect sound NAME", ExpectForm::Name}},
      {"button", {ExpectKind::Button, "expect button HANDLER", ExpectForm::Name}},
      {"no-button", {ExpectKind::NoButton, "expect no-button HANDLER", ExpectForm::Name}},
      {"music", {ExpectKind::Music, "expect music NAME|none", ExpectForm::Name}},
      {"lit", {ExpectKind::Lit, "expect lit NAME", ExpectForm::Name}},
      {"unlit", {ExpectKind::Unlit, "expect unlit NAME", ExpectForm::Name}},
      {"typing", {ExpectKind::Typing, "expect typing", ExpectForm::Nothing}},
      {"no-typing", {ExpectKind::NoTyping, "expect no-typing", ExpectForm::Nothing}},
      {"video",
       {ExpectKind::Video, "expect video NAME playing|paused|stopped", ExpectForm::KeyValue}},
      {"ad",
       {ExpectKind::Ad, "expect ad rewarded|interstitial|banner|rectangle|none", ExpectForm::Name}},
      {"webview", {ExpectKind::WebView, "expect webview URL", ExpectForm::Name}},
      {"no-webview", {ExpectKind::NoWebView, "expect no-webview", ExpectForm::Nothing}},
      {"opened", {ExpectKind::Opened, "expect opened URL", ExpectForm::Name}},
      {"no-opened", {ExpectKind::NoOpened, "expect no-opened", ExpectForm::Nothing}},
  };
  return t;
}

// Parses one non-blank, non-comment line into `c`; returns an error text or empty.
std::string ParseLine(std::string_view line, Command& c) {
  // On an error `c` may already be partly filled, so callers must discard it.
  std::string_view rest;
  const std::string_view verb = NextWord(line, &rest);
  // `args` serves the verbs that take separate words. Verbs that take free text read `rest`
  // instead, which keeps the spacing inside it: "log a  b" keeps both blanks.
  const std::vector<std::string_view> args = Words(rest);
  // Has to pass before any args[i] is read, since the helpers below index `args` without a bounds
  // check.
  auto count = [&](size_t lo, size_t hi, const char* usage) -> std::string {
    if (args.size() < lo || args.size() > hi)
      return fmt::format("wrong number of arguments for {}: got {} (usage: {})", verb, args.size(),
                         usage);
    return {};
  };
  auto number = [&](size_t i, const char* what, double* out) -> std::string {
    if (!ParseNumber(args[i], out))
      return fmt::format("{}: {} must be a number, got \"{}\"", verb, what, args[i]);
    return {};
  };
  // The limit is inclusive on both sides, and its message is given only once the word has proved
  // to be a number.
  auto coordinate = [&](size_t i, const char* what, double* out) -> std::string {
    if (std::string e = number(i, what, out); !e.empty()) return e;
    if (std::fabs(*out) > kMaxCoordinate)
      return fmt::format("{}: {} must be from -{:g} to {:g}, got {}", verb, what, kMaxCoordinate,
                         kMaxCoordinate, args[i]);
    return {};
  };
  // Checks only the upper limit. The lower one is left to the verbs because they differ: `wait`
  // takes 0, `settle` does not.
  auto seconds = [&](size_t i, const char* what, double* out) -> std::string {
    if (std::string e = number(i, what, out); !e.empty()) return e;
    if (*out > kMaxSeconds)
      return fmt::format("{}: {} must be at most {:g} seconds, got {}", verb, what, kMaxSeconds,
                         args[i]);
    return {};
  };
  auto index = [&](std::string_view arg, int* out) {
    return ParseInt(arg, out) && *out >= 0 && *out <= kMaxIndex;
  };
  std::string err;
  if (verb == "tap") {
    c.kind = CommandKind::Tap;
    if (!(err = count(1, 1, "tap NAME")).empty()) return err;
    c.name = args[0];
  } else if (verb == "tap-at") {
    c.kind = CommandKind::TapAt;
    if (!(err = count(2, 2, "tap-at X Y")).empty()) return err;
    // The || stops at the first failure, so `err` holds the message for X when both coordinates
    // are bad.
    if (!(err = coordinate(0, "X", &c.x)).empty() || !(err = coordinate(1, "Y", &c.y)).empty())
      return err;
  } else if (verb == "press") {
    c.kind = CommandKind::Press;
    if (!(err = count(1, 2, "press HANDLER [N]")).empty()) return err;
    c.name = args[0];
    // Without N, `c.number` keeps the value a new Command starts with.
    if (args.size() == 2 && !index(args[1], &c.number))
      return fmt::format("press: N must be a whole number from 0 to {}, got \"{}\"", kMaxIndex,
                         args[1]);
  } else if (verb == "drag") {
    c.kind = CommandKind::Drag;
    if (!(err = count(3, 3, "drag NAME X Y")).empty()) return err;
    c.name = args[0];
    if (!(err = coordinate(1, "X", &c.x)).empty() || !(err = coordinate(2, "Y", &c.y)).empty())
      return err;
  } else if (verb == "enter") {
    c.kind = CommandKind::Enter;
    if (args.empty())
      return "enter takes a panel or text field name and text (usage: enter PANEL [TEXT] or enter "
             "FIELD TEXT)";
    std::string_view text;
    c.name = NextWord(rest, &text);
    // Records whether text was given at all, since the name alone is a valid command here. "enter
    // Safe 12 34" gives the name "Safe" and the text "12 34".
    c.has_text = !text.empty();
    c.text = text;
  } else if (verb == "compose") {
    c.kind = CommandKind::Compose;
    std::string_view text;
    c.name = NextWord(rest, &text);
    if (c.name.empty() || text.empty())
      return "compose takes a text field name and text (usage: compose FIELD TEXT)";
    c.has_text = true;
    c.text = text;
  } else if (verb == "move") {
    c.kind = CommandKind::Move;
    if (!(err = count(1, 1, "move N")).empty()) return err;
    if (!index(args[0], &c.number))
      return fmt::format("move: N must be a location number from 0 to {}, got \"{}\"", kMaxIndex,
                         args[0]);
  } else if (verb == "wait") {
    c.kind = CommandKind::Wait;
    if (!(err = count(1, 1, "wait SECONDS")).empty()) return err;
    if (!(err = seconds(0, "SECONDS", &c.seconds)).empty()) return err;
    if (c.seconds < 0) return fmt::format("wait: SECONDS must not be negative, got {}", args[0]);
  } else if (verb == "settle") {
    c.kind = CommandKind::Settle;
    if (!(err = count(0, 1, "settle [MAX]")).empty()) return err;
    // The limit in seconds when MAX is left out.
    c.seconds = 30;
    if (args.size() == 1) {
      if (!(err = seconds(0, "MAX", &c.seconds)).empty()) return err;
      if (c.seconds <= 0) return fmt::format("settle: MAX must be above 0, got {}", args[0]);
    }
  } else if (verb == "until") {
    // until MAX expect ...: the check as `expect` parses it, with a limit in seconds.
    std::string_view check;
    const std::string_view max = NextWord(rest, &check);
    double limit = 0;
    // Written as a negated range, so 0 and negative limits fail together with those that are too
    // large.
    if (max.empty() || !ParseNumber(max, &limit) || !(limit > 0 && limit <= kMaxSeconds))
      return fmt::format(
          "until: MAX must be a number of seconds above 0 and at most {:g}, got "
          "\"{}\" (usage: until MAX expect WHAT ...)",
          kMaxSeconds, max);
    std::string_view after;
    // Insisting on `expect` also keeps the recursion below to a single level: an `until` inside an
    // `until` is refused here.
    if (NextWord(check, &after) != "expect") return "usage: until MAX expect WHAT ...";
    // "until 5 expect scene Title" parses "expect scene Title" as a line of its own, which fills
    // in the check and its arguments. The kind and the limit must be set afterwards, because the
    // inner call sets the kind to Expect.
    if (!(err = ParseLine(check, c)).empty()) return err;
    c.kind = CommandKind::Until;
    c.seconds = limit;
  } else if (verb == "expect") {
    c.kind = CommandKind::Expect;
    std::string_view value;
    const std::string_view what = NextWord(rest, &value);
    if (what.empty()) return "expect needs what to check (scene, location, shown, text, ...)";
    auto it = ExpectTable().find(what);
    if (it == ExpectTable().end()) return fmt::format("expect: unknown check \"{}\"", what);
    const ExpectForm& form = it->second;
    c.expect = form.kind;
    const std::vector<std::string_view> vs = Words(value);
    switch (form.shape) {
      case ExpectForm::Name:
        // Exactly one word, so these names cannot contain blanks. "none" is stored like any other
        // name.
        if (vs.size() != 1)
          return fmt::format("wrong number of arguments for expect {}: got {} (usage: {})", what,
                             vs.size(), form.usage);
        c.name = vs[0];
        if (form.kind == ExpectKind::Ad && c.name != "rewarded" && c.name != "interstitial" &&
            c.name != "banner" && c.name != "rectangle" && c.name != "none")
          return fmt::format("usage: {}, got \"{}\"", form.usage, value);
        break;
      case ExpectForm::Int:
        // Unlike `move`, this takes negative numbers, so a script can expect location -1, which
        // StageProbe reports when there is no stage screen.
        if (vs.size() != 1 || !ParseInt(vs[0], &c.number))
          return fmt::format("usage: {} with N a whole number, got \"{}\"", form.usage, value);
        break;
      case ExpectForm::Rest:
        if (value.empty()) return fmt::format("usage: {}, the text is missing", form.usage);
        c.text = value;
        c.has_text = true;
        break;
      case ExpectForm::KeyValue: {
        std::string_view v;
        // Only the first blank run separates: "label Title Good morning" gives the name "Title"
        // and the text "Good morning".
        c.name = NextWord(value, &v);
        if (c.name.empty() || v.empty())
          return fmt::format("usage: {}, got \"{}\"", form.usage, value);
        c.text = v;
        c.has_text = true;
        // The text is everything after the name, so "intro playing now" is refused as well.
        if (form.kind == ExpectKind::Video && c.text != "playing" && c.text != "paused" &&
            c.text != "stopped")
          return fmt::format("usage: {}, got \"{}\"", form.usage, value);
        break;
      }
      case ExpectForm::Nothing:
        if (!vs.empty())
          return fmt::format("usage: {} takes no argument, got \"{}\"", form.usage, value);
        break;
    }
  } else if (verb == "set-pref") {
    c.kind = CommandKind::SetPref;
    std::string_view value;
    c.name = NextWord(rest, &value);
    if (c.name.empty() || value.empty())
      return fmt::format("usage: set-pref KEY VALUE, got \"{}\"", rest);
    c.text = value;
    c.has_text = true;
    // The key alone decides the type, so a value is checked while parsing and not when it is
    // stored. The written text is kept in `c.text` for every type.
    const std::optional<keys::StoreType> type = keys::TypeOfKey(c.name);
    if (!type)
      return fmt::format("set-pref: \"{}\" is not a key of the save (persistence/save_keys.h)",
                         c.name);
    c.pref_type = *type;
    if (c.pref_type == keys::StoreType::Int) {
      int v = 0;
      if (!ParseInt(value, &v))
        return fmt::format("set-pref: {} holds a whole number, got \"{}\"", c.name, value);
      c.pref_number = v;
    } else if (c.pref_type == keys::StoreType::Float &&
               (!ParseNumber(value, &c.pref_number) ||
                std::fabs(c.pref_number) > std::numeric_limits<float>::max())) {
      // A finite double can still be too large for a float: 1e39 parses but is above the float
      // maximum of about 3.4e38. ParseNumber runs first in the condition, so the range test reads
      // the new value.
      return fmt::format("set-pref: {} holds a number that fits a float, got \"{}\"", c.name,
                         value);
    }
  } else if (verb == "dump") {
    c.kind = CommandKind::Dump;
    if (!(err = count(0, 1, "dump [NAME]")).empty()) return err;
    if (!args.empty()) c.name = args[0];
  } else if (verb == "log") {
    c.kind = CommandKind::Log;
    // An empty text is allowed: a bare `log` still counts as having text.
    c.text = rest;
    c.has_text = true;
  } else if (verb == "network") {
    c.kind = CommandKind::Network;
    if (!(err = count(1, 1, "network on|off")).empty()) return err;
    if (args[0] != "on" && args[0] != "off")
      return fmt::format("network: on or off, got \"{}\"", args[0]);
    c.on = args[0] == "on";
  } else if (verb == "ads") {
    c.kind = CommandKind::Ads;
    constexpr const char* kUsage =
        "ads rewarded|interstitial ready|none|fail-load|fail-show, ads reward, ads close";
    // Allows for the longest form; each action below then narrows the count to its own.
    if (!(err = count(1, 2, kUsage)).empty()) return err;
    c.name = args[0];
    if (c.name == "rewarded" || c.name == "interstitial") {
      // ParseSimFill serves only as a check of the word here. Its result is dropped and the word
      // itself is stored.
      if (args.size() != 2 || !ParseSimFill(args[1]))
        return fmt::format("ads {}: ready, none, fail-load or fail-show, got \"{}\"", c.name,
                           args.size() == 2 ? args[1] : "");
      c.text = args[1];
      c.has_text = true;
    } else if (c.name == "reward" || c.name == "close") {
      if (args.size() != 1)
        return fmt::format("ads {} takes no argument (usage: {})", c.name, kUsage);
    } else {
      return fmt::format("ads: unknown action \"{}\" (usage: {})", c.name, kUsage);
    }
  } else if (verb == "screenshot") {
    c.kind = CommandKind::Screenshot;
    if (!(err = count(1, 1, "screenshot FILE")).empty()) return err;
    // The file is a single word, so a path with blanks is refused by the count above.
    c.text = args[0];
    c.has_text = true;
  } else {
    return fmt::format("unknown command \"{}\"", verb);
  }
  return {};
}

}  // namespace

// Parsing goes on after a bad line, so one call reports every line that fails. `out` then still
// holds the good commands, and the caller must look at the returned errors before using them.
std::vector<ScriptError> ParseScript(std::string_view text, Script& out) {
  std::vector<ScriptError> errors;
  // Cleared before the size check, so commands from an earlier parse do not survive a refusal.
  out.commands.clear();
  if (text.size() > kMaxScriptBytes)
    return {{1, fmt::format("the script has {} bytes, more than the {} a script may hold",
                            text.size(), kMaxScriptBytes)}};
  int line_no = 0;
  size_t pos = 0;
  bool other_seen = false;  // a command other than set-pref came before
  while (pos < text.size()) {
    ++line_no;
    const auto nl = text.find('\n', pos);
    const size_t end = nl == std::string_view::npos ? text.size() : nl;
    const std::string_view line = Trim(StripComment(text.substr(pos, end - pos)));
    // Steps over the newline. For "tap A\n\nmove 2" the lines start at 0, 6 and 7; the last has no
    // newline, so `end` is 13, `pos` becomes 14 and the loop ends. A newline at the very end adds
    // no extra line.
    pos = end + 1;
    // Skipped only after being counted, so reported line numbers match the file.
    if (line.empty()) continue;
    Command c;
    c.line = line_no;
    c.source = line;
    std::string err = ParseLine(line, c);
    // The order is tested only for a line that parsed, so a malformed set-pref keeps its own
    // message.
    if (err.empty() && c.kind == CommandKind::SetPref && other_seen)
      err =
          "set-pref after other commands: the save is seeded before the scene starts, so "
          "set-pref lines come first";
    // A malformed `tap` or `wait` counts too, because ParseLine sets their kind before it checks
    // the arguments. Later set-pref lines are then reported in the same pass.
    if (c.kind != CommandKind::SetPref) other_seen = true;
    if (err.empty())
      out.commands.push_back(std::move(c));
    else
      errors.push_back({line_no, std::move(err)});
  }
  return errors;
}

// The reverse of the verbs ParseLine compares against; the two lists are kept in step by hand. The
// views point to string literals, so they stay valid for the whole run.
std::string_view CommandName(CommandKind k) {
  switch (k) {
    case CommandKind::Tap:
      return "tap";
    case CommandKind::TapAt:
      return "tap-at";
    case CommandKind::Press:
      return "press";
    case CommandKind::Drag:
      return "drag";
    case CommandKind::Enter:
      return "enter";
    case CommandKind::Compose:
      return "compose";
    case CommandKind::Move:
      return "move";
    case CommandKind::Wait:
      return "wait";
    case CommandKind::Settle:
      return "settle";
    case CommandKind::Expect:
      return "expect";
    case CommandKind::Until:
      return "until";
    case CommandKind::Dump:
      return "dump";
    case CommandKind::Log:
      return "log";
    case CommandKind::Screenshot:
      return "screenshot";
    case CommandKind::SetPref:
      return "set-pref";
    case CommandKind::Network:
      return "network";
    case CommandKind::Ads:
      return "ads";
  }
  // Reached only by a value that no case above names.
  return "?";
}

}  // namespace qm
