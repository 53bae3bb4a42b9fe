/*
 * Keeps one state number per element and turns taps into new states, a visible change and a
 * comparison with the answer. ToggleInput takes a tap: it checks the key, advances the number in
 * `input_num`, has ToggleElement and ShowState display it, and may go on to ToggleCheck, which
 * compares LockText with `answer_text`. SplitText runs the other way, from a text back to states,
 * and serves both ConfigErrors and KeysFor; the latter works out the taps that lead to a text
 * without changing the panel. Awake or ValidKey sizes `input_num` to match `input_objs`; until
 * then LockText is empty.
 */
#include "locks/toggle_panel.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>

#include "engine/graphics.h"
#include "engine/sprite_switcher.h"
#include "loader/binder.h"
#include "persistence/my_extention.h"

namespace qm {

namespace {
const std::vector<std::string_view> kKeyMethods = {"InputAction*", "ToggleInput"};

const char* ModeName(TogglePanel::Mode m) {
  switch (m) {
    case TogglePanel::Mode::Sprite:
      return "Sprite";
    case TogglePanel::Mode::Color:
      return "Color";
    case TogglePanel::Mode::Position:
      return "Position";
    case TogglePanel::Mode::Rotation:
      return "Rotation";
  }
  return "?";
}
}  // namespace

void TogglePanel::Bind(TogglePanel& self, Binder& b) {
  b.Enum("mode", self.mode, {"Sprite", "Color", "Position", "Rotation"});
  b.Ref("input_objs", self.input_objs);
  b.Field("change_transform", self.change_transform);
  b.Field("change_color", self.change_color);
  b.Field("answer_text", self.answer_text);
  b.Field("input_max", self.input_max);
  b.Field("autocheck", self.autocheck);
  b.Events("clear", self.clear);
  b.Events("faild", self.faild);
  b.OnReady([&self] {
    for (const std::string& e : self.ConfigErrors()) self.ReportOnce(e);
  });
}

void TogglePanel::Awake() {
  // Sets the numbers but displays nothing, so the elements keep the look they have until a tap or
  // a reset reaches ShowState.
  input_num.assign(input_objs.size(), 0);
  for (const std::string& e : ConfigErrors()) ReportOnce(e);
}

std::string TogglePanel::Describe() const {
  return fmt::format("{} mode={} values={} answer={}{}", member_, ModeName(mode), LockText(),
                     answer_text, clear_flg ? " (solved)" : "");
}

std::vector<std::string> TogglePanel::ConfigErrors() const {
  std::vector<std::string> out;
  if (input_max < 1)
    out.push_back(fmt::format("input_max is {}; it must be at least 1", input_max));
  // With input_max 0 or less the lists are still measured against one state, so their own errors
  // show up in the same pass.
  const int states = std::max(input_max, 1);
  for (size_t i = 0; i < input_objs.size(); ++i) {
    const Object* e = input_objs[i];
    if (!e) {
      out.push_back(fmt::format("element {} is missing", i));
      continue;
    }
    if (mode == Mode::Sprite) {
      const auto* sw = e->Get<SpriteSwitcher>();
      if (!sw)
        out.push_back(fmt::format("element {} ('{}') has no sprite switcher", i, e->name()));
      else if (static_cast<int>(sw->sprites.size()) < states)
        out.push_back(fmt::format("element {} ('{}') has {} sprites for {} states", i, e->name(),
                                  sw->sprites.size(), states));
    } else if (mode == Mode::Color && !e->Get<Sprite>()) {
      out.push_back(fmt::format("element {} ('{}') has no sprite to tint", i, e->name()));
    }
  }
  if (mode == Mode::Color && static_cast<int>(change_color.size()) < states)
    out.push_back(
        fmt::format("change_color has {} entries for {} states", change_color.size(), states));
  if ((mode == Mode::Position || mode == Mode::Rotation) &&
      static_cast<int>(change_transform.size()) < states)
    out.push_back(fmt::format("change_transform has {} entries for {} states",
                              change_transform.size(), states));
  // SplitText refuses every text while input_max is below 1; that cause is already listed above,
  // so the answer is not blamed for it too.
  if (input_max >= 1 && !SplitText(answer_text))
    out.push_back(
        fmt::format("answer '{}' is no state of the {} elements", answer_text, input_objs.size()));
  return out;
}

bool TogglePanel::ValidKey(int num) {
  if (input_max < 1) {
    ReportOnce(fmt::format("input_max is {}; it must be at least 1", input_max));
    return false;
  }
  if (num < 0 || static_cast<size_t>(num) >= input_objs.size()) {
    ReportOnce(fmt::format("key {} is outside the {} elements", num, input_objs.size()));
    return false;
  }
  // Callers index `input_objs` and `input_num` with the key right after this, so the lengths must
  // agree; elements added since Awake start at 0.
  if (input_num.size() != input_objs.size()) input_num.resize(input_objs.size(), 0);
  return true;
}

void TogglePanel::ToggleInput(int num) {
  // The two commands come before the range check, so 100 and 101 are not taken as element numbers
  // here, however long the row is.
  if (num == kResetKey) return TenkeyReset();
  if (num == kCheckKey) return ToggleCheck();
  if (!ValidKey(num)) return;
  int v = input_num[static_cast<size_t>(num)] + 1;
  // With input_max 3 a value runs 0, 1, 2 and back to 0.
  if (v >= input_max) v = 0;
  input_num[static_cast<size_t>(num)] = v;
  ToggleElement(num);
  if (autocheck) ToggleCheck();
}

void TogglePanel::ToggleElement(int num) {
  if (!ValidKey(num)) return;
  if (Object* e = input_objs[static_cast<size_t>(num)])
    ShowState(*e, input_num[static_cast<size_t>(num)]);
  else
    ReportOnce(fmt::format("element {} is missing", num));
}

void TogglePanel::ShowState(Object& element, int v) {
  const auto missing = [&](const char* list, size_t n) {
    ReportOnce(fmt::format("state {} has no entry in {} ({} entries)", v, list, n));
  };
  switch (mode) {
    case Mode::Sprite:
      if (auto* sw = element.Get<SpriteSwitcher>();
          sw && v >= 0 && static_cast<size_t>(v) < sw->sprites.size())
        sw->ChangeNum(v);
      else
        ReportOnce(fmt::format("element '{}' has no sprite for state {}", element.name(), v));
      break;
    case Mode::Color:
      if (static_cast<size_t>(v) >= change_color.size())
        return missing("change_color", change_color.size());
      if (auto* s = element.Get<Sprite>())
        s->color = change_color[static_cast<size_t>(v)];
      else
        ReportOnce(fmt::format("element '{}' has no sprite to tint", element.name()));
      break;
    case Mode::Position:
      if (static_cast<size_t>(v) >= change_transform.size())
        return missing("change_transform", change_transform.size());
      if (position_y_only_)
        element.local_position.y = change_transform[static_cast<size_t>(v)].y;
      else
        element.local_position = change_transform[static_cast<size_t>(v)];
      break;
    case Mode::Rotation:
      if (static_cast<size_t>(v) >= change_transform.size())
        return missing("change_transform", change_transform.size());
      element.local_rotation = change_transform[static_cast<size_t>(v)];
      break;
  }
}

// A solved panel stays solved, since `clear_flg` is left alone; empty slots in the row are
// skipped.
void TogglePanel::TenkeyReset() {
  input_num.assign(input_objs.size(), 0);
  for (Object* e : input_objs)
    if (e) ShowState(*e, 0);
}

std::string TogglePanel::LockText() const {
  std::string s;
  // No separator is written, so once input_max exceeds 10 different states can read alike: 1, 11
  // and 11, 1 both give "111".
  for (int v : input_num) s += std::to_string(v);
  return s;
}

void TogglePanel::ToggleCheck() {
  if (clear_flg) return;
  if (LockText() != answer_text) {
    faild.Invoke();
    return;
  }
  // Tap areas go off before `clear` runs, so a handler that switches one back on has the last
  // word.
  for (Object* e : input_objs) MyExtention::SetCollider(e, false);
  clear.Invoke();
  clear_flg = true;
}

// Cuts the text from the left and goes back to a longer piece when the rest does not fit. With two
// elements and input_max 12, "111" first gives 1 and 1 with a digit left over, then 1 and 11,
// which is returned.
std::optional<std::vector<int>> TogglePanel::SplitText(std::string_view text) const {
  const size_t n = input_objs.size();
  if (input_max < 1) return std::nullopt;
  // ways[i][k]: can text[i..] be split into k values.
  const size_t len = text.size();
  // -1 marks a pair of text position and element not known to fail, 0 one that failed; success
  // needs no mark because it ends the search.
  std::vector<std::vector<signed char>> memo(len + 1, std::vector<signed char>(n + 1, -1));
  const std::string max_text = std::to_string(input_max - 1);
  std::vector<int> out;
  // Depth-first with memoised dead ends; values are tried shortest first.
  std::function<bool(size_t, size_t)> go = [&](size_t i, size_t k) -> bool {
    // Elements and text must run out together; no elements and an empty text make a valid, empty
    // split.
    if (k == n) return i == len;
    if (i >= len) return false;
    if (memo[i][k] == 0) return false;
    for (size_t w = 1; w <= max_text.size() && i + w <= len; ++w) {
      std::string_view part = text.substr(i, w);
      if (part.find_first_not_of("0123456789") != std::string_view::npos) break;
      // LockText does not write "01", and every longer piece would begin with the same zero, so
      // the loop ends here.
      if (w > 1 && part[0] == '0') break;
      const int v = std::stoi(std::string(part));
      if (v > input_max - 1) break;
      out.push_back(v);
      if (go(i + w, k + 1)) return true;
      out.pop_back();
    }
    memo[i][k] = 0;
    return false;
  };
  if (!go(0, 0)) return std::nullopt;
  return out;
}

std::vector<Object*> TogglePanel::KeysFor(const std::optional<std::string>& text,
                                          std::string* error) {
  // An empty list with an empty error means there is nothing to tap, so an old message must not
  // remain.
  error->clear();
  const std::string target = text.value_or(answer_text);
  const auto values = SplitText(target);
  if (!values) {
    *error = fmt::format("panel {} ('{}') cannot show \"{}\": {} elements of {} states each",
                         member_, owner().name(), target, input_objs.size(), input_max);
    return {};
  }
  std::vector<Object*> keys;
  for (size_t i = 0; i < values->size(); ++i) {
    const int current = i < input_num.size() ? input_num[i] : 0;
    // In C++ the remainder keeps the sign of the dividend, hence the added input_max: from 3 to 1
    // with input_max 4, -2 becomes 2, the taps 3 to 0 to 1. The divisor is at least 1, or
    // SplitText would have returned nullopt.
    const int taps = (((*values)[i] - current) % input_max + input_max) % input_max;
    if (taps == 0) continue;
    const std::string arg = std::to_string(i);
    // The panel's own object is searched first, then the element, then the panel's parent.
    Object* key = FindKey(owner(), kKeyMethods, &arg);
    if (!key && input_objs[i]) key = FindKey(*input_objs[i], kKeyMethods, &arg);
    if (!key && owner().parent()) key = FindKey(*owner().parent(), kKeyMethods, &arg);
    if (!key) {
      *error =
          fmt::format("panel {} ('{}') has no key bound to element {}", member_, owner().name(), i);
      return {};
    }
    keys.insert(keys.end(), static_cast<size_t>(taps), key);
  }
  if (keys.empty() && !answer_text.empty()) {
    // Already showing the text: only an explicit check key can report it.
    const std::string arg = std::to_string(kCheckKey);
    Object* key = FindKey(owner(), kKeyMethods, &arg);
    if (!key) key = FindKey(owner(), {"ToggleCheck"}, nullptr);
    if (!key) {
      *error = fmt::format("panel {} ('{}') already shows \"{}\" and has no check key", member_,
                           owner().name(), target);
      return {};
    }
    keys.push_back(key);
  }
  return keys;
}

}  // namespace qm
