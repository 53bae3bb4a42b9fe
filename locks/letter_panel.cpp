/*
 * Keeps a typed text in a label, judges it against the accepted answers, and works out which keys
 * would type a given text. The label is the only store of the entry: TextInput appends to it and
 * TextCheck reads it back through Entry. `init_flg` tells whether the label holds the placeholder
 * or typed text, so InitInput and TextInput change both together. KeysFor touches none of this
 * state; it reads the click lists of the scene's buttons, the same calls that feed TextInput and
 * TextCheck.
 */
#include "locks/letter_panel.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <map>

#include "engine/engine.h"
#include "engine/tap_area.h"
#include "loader/binder.h"
#include "platform/audio.h"

namespace qm {

void LetterPanel::Bind(LetterPanel& self, Binder& b) {
  b.Ref("input_label", self.input_label);
  b.Field("init_text", self.init_text);
  b.Field("reset_flg", self.reset_flg);
  b.Field("answer_text", self.answer_text);
  b.Events("clear", self.clear);
  b.Events("faild", self.faild);
  // Awake runs the same check; ReportOnce drops a message already logged, so running both gives no
  // double reports.
  b.OnReady([&self] {
    for (const std::string& e : self.ConfigErrors()) self.ReportOnce(e);
  });
}

void LetterPanel::Awake() {
  for (const std::string& e : ConfigErrors()) ReportOnce(e);
  InitInput();
}

std::string LetterPanel::Describe() const {
  return fmt::format("{} entry=\"{}\"{}", member_, Entry(), init_flg ? " (placeholder)" : "");
}

std::vector<std::string> LetterPanel::ConfigErrors() const {
  std::vector<std::string> out;
  if (!input_label) out.push_back("input_label is missing");
  if (answer_text.empty()) out.push_back("answer_text lists no answer");
  return out;
}

// While `init_flg` is set this is the placeholder, not an empty string.
std::string LetterPanel::Entry() const {
  return input_label ? input_label->text : std::string();
}

void LetterPanel::InitInput() {
  init_flg = true;
  if (input_label)
    input_label->text = init_text;
  else
    ReportOnce("input_label is missing");
}

// Loops because the three characters may be mixed: "A", U+3000, space, line feed loses all three
// from the end and gives "A". U+3000 is three bytes in UTF-8 and has to go as a whole, or a broken
// character would remain.
std::string LetterPanel::TrimKeyText(std::string_view text) {
  static constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";  // U+3000
  for (;;) {
    if (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
      text.remove_suffix(1);
    } else if (text.ends_with(kIdeographicSpace)) {
      text.remove_suffix(kIdeographicSpace.size());
    } else {
      break;
    }
  }
  return std::string(text);
}

void LetterPanel::TextInput(const std::string& text) {
  if (Audio* a = engine().platform().audio) a->Play(key_sound_);
  const std::string t = TrimKeyText(text);
  if (!input_label) return ReportOnce("input_label is missing");
  // The first key clears the placeholder even when its own text trims to nothing; the label is
  // then empty.
  if (init_flg) {
    input_label->text.clear();
    init_flg = false;
  }
  input_label->text += t;
}

void LetterPanel::TextCheck() {
  const std::string entry = Entry();
  for (const std::string& answer : answer_text) {
    if (entry == answer) {
      clear.Invoke();
      // Leaving at the first match runs `clear` once even if an answer is listed twice, and keeps
      // `faild` from following it.
      return;
    }
  }
  faild.Invoke();
  // Comes after `faild`, so its calls still find the rejected text in the label.
  if (reset_flg) InitInput();
}

namespace {

// Every letter key (Button calling TextInput) at or below `root`, by its trimmed text.
void CollectKeys(Object& root, std::map<std::string, Object*>& out) {
  if (const auto* b = root.Get<Button>())
    for (const EventCall& c : b->on_click.calls())
      if (c.method == "TextInput") out.emplace(LetterPanel::TrimKeyText(c.arg), &root);
  for (const auto& ch : root.children())
    if (!ch->destroyed()) CollectKeys(*ch, out);
}

}  // namespace

std::vector<Object*> LetterPanel::KeysFor(const std::optional<std::string>& text,
                                          std::string* error) {
  error->clear();
  const auto fail = [&](std::string why) {
    *error = fmt::format("panel {} ('{}'): {}", member_, owner().name(), why);
    return std::vector<Object*>{};
  };
  if (!text && answer_text.empty()) return fail("no answer to type");
  const std::string target = text ? *text : answer_text.front();

  Object* root = &owner();
  std::map<std::string, Object*> keys;
  CollectKeys(*root, keys);
  Object* enter = FindKey(*root, {"TextCheck"}, nullptr);
  // One missing half is enough to search the parent, but whatever was found below the panel stays
  // in use.
  if ((keys.empty() || !enter) && owner().parent()) {
    root = owner().parent();
    CollectKeys(*root, keys);
    if (!enter) enter = FindKey(*root, {"TextCheck"}, nullptr);
  }
  if (!enter) return fail("no enter key (a button calling TextCheck)");
  // It would also make `split` call itself at the same position without end.
  keys.erase("");  // a key that types nothing never helps

  // Split the text into key texts, longest key first, backing out of dead ends. A key's text
  // may end in spaces that the panel cuts off, so it types its trimmed text.
  std::vector<std::pair<std::string, Object*>> ordered(keys.begin(), keys.end());
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  std::vector<Object*> out;
  // Positions from which the rest cannot be typed, so each is explored only once. With keys "ab",
  // "bc" and "a", the text "abc" first takes "ab", finds nothing for "c", marks 2 dead, backs out
  // and succeeds with "a", "bc".
  std::vector<bool> dead(target.size() + 1, false);
  std::function<bool(size_t)> split = [&](size_t i) -> bool {
    if (i == target.size()) return true;
    if (dead[i]) return false;
    for (const auto& [k, o] : ordered) {
      if (target.compare(i, k.size(), k) != 0) continue;
      out.push_back(o);
      if (split(i + k.size())) return true;
      out.pop_back();
    }
    dead[i] = true;
    return false;
  };
  if (!split(0)) return fail(fmt::format("\"{}\" cannot be typed with its keys", target));
  out.push_back(enter);
  return out;
}

}  // namespace qm
