/*
 * Collects digits up to `input_max`, shows their count with markers, and compares them with the
 * answer. `input_cnt` and `input_text` change together in TenkeyInput and TenkeyReset, each
 * followed by NumberDisplay so that the markers agree. With `autocheck` the last digit runs the
 * check itself; otherwise a check key does. KeysFor follows the same rules to plan taps for a
 * text.
 */
#include "locks/number_panel.h"

#include <fmt/format.h>

#include "loader/binder.h"

namespace qm {

namespace {
const std::vector<std::string_view> kKeyMethods = {"InputAction*", "TenkeyInput"};
}  // namespace

void NumberPanel::Bind(NumberPanel& self, Binder& b) {
  b.Ref("display_num", self.display_num);
  b.Field("answer_text", self.answer_text);
  b.Field("input_max", self.input_max);
  b.Field("autocheck", self.autocheck);
  b.Events("clear", self.clear);
  b.Events("faild", self.faild);
  b.OnReady([&self] {
    for (const std::string& e : self.ConfigErrors()) self.ReportOnce(e);
  });
}

void NumberPanel::Awake() {
  for (const std::string& e : ConfigErrors()) ReportOnce(e);
}

std::string NumberPanel::Describe() const {
  return fmt::format("{} entry=\"{}\" ({}/{}) answer={}", member_, input_text, input_cnt, input_max,
                     answer_text);
}

// The answer tests form one chain, so at most one of them is reported. An empty answer passes the
// digit test, and is reported only with `autocheck` and a positive `input_max`.
std::vector<std::string> NumberPanel::ConfigErrors() const {
  std::vector<std::string> out;
  if (input_max < 1)
    out.push_back(fmt::format("input_max is {}; it must be at least 1", input_max));
  if (static_cast<int>(display_num.size()) < input_max)
    out.push_back(
        fmt::format("display_num has {} markers for {} digits", display_num.size(), input_max));
  for (size_t i = 0; i < display_num.size(); ++i)
    if (!display_num[i]) out.push_back(fmt::format("marker {} is missing", i));
  if (answer_text.find_first_not_of("0123456789") != std::string::npos)
    out.push_back(fmt::format("answer '{}' is not all digits", answer_text));
  else if (static_cast<int>(answer_text.size()) > input_max)
    out.push_back(fmt::format("answer '{}' is longer than input_max {}", answer_text, input_max));
  else if (autocheck && static_cast<int>(answer_text.size()) != input_max)
    out.push_back(fmt::format("answer '{}' is never checked: autocheck checks {} digits",
                              answer_text, input_max));
  return out;
}

void NumberPanel::TenkeyInput(int num) {
  // The reset and check keys are sorted out before the range test, so they are neither stored as
  // digits nor reported as wrong keys.
  if (num == kResetKey) return TenkeyReset();
  if (num == kCheckKey) return TenkeyCheck();
  if (num < 0 || num > 9) {
    ReportOnce(fmt::format("key {} is no digit", num));
    return;
  }
  if (input_cnt < input_max) {
    ++input_cnt;
    input_text += std::to_string(num);
    NumberDisplay();
  }
  // Outside the block above, so a digit tapped on an already full entry adds nothing but still
  // runs the check.
  if (autocheck && input_cnt == input_max) TenkeyCheck();
}

void NumberPanel::NumberDisplay() {
  // Hides everything first, so the same code serves a growing entry and a reset, where the count
  // is 0 and no marker comes back.
  for (Object* m : display_num)
    if (m) m->SetActive(false);
  for (int i = 0; i < input_cnt; ++i) {
    if (static_cast<size_t>(i) >= display_num.size()) {
      ReportOnce(
          fmt::format("display_num has {} markers for {} digits", display_num.size(), input_max));
      break;
    }
    if (Object* m = display_num[static_cast<size_t>(i)]) m->SetActive(true);
  }
}

void NumberPanel::TenkeyCheck() {
  // Compared as text, so leading zeros count: "012" is not "12". On success the digits and markers
  // stay as they are.
  if (input_text == answer_text) {
    clear.Invoke();
    return;
  }
  // Resets before `faild`, so its calls find an empty entry. Without `autocheck` the wrong digits
  // remain until something calls TenkeyReset.
  if (autocheck) TenkeyReset();
  faild.Invoke();
}

void NumberPanel::TenkeyReset() {
  input_cnt = 0;
  input_text.clear();
  NumberDisplay();
}

std::vector<Object*> NumberPanel::KeysFor(const std::optional<std::string>& text,
                                          std::string* error) {
  error->clear();
  const std::string target = text.value_or(answer_text);
  const auto fail = [&](std::string why) {
    *error = fmt::format("panel {} ('{}'): {}", member_, owner().name(), why);
    return std::vector<Object*>{};
  };
  const auto key_for = [&](int num) -> Object* {
    const std::string arg = std::to_string(num);
    // Looks below the panel first, so its own key wins over one elsewhere under the parent.
    Object* k = FindKey(owner(), kKeyMethods, &arg);
    if (!k && owner().parent()) k = FindKey(*owner().parent(), kKeyMethods, &arg);
    return k;
  };
  if (target.find_first_not_of("0123456789") != std::string::npos)
    return fail(fmt::format("\"{}\" is not all digits", target));
  // Digits already entered take up room: with `input_max` 4 and two entered, a three-digit text is
  // refused because 3 + 2 > 4.
  if (static_cast<int>(target.size()) + input_cnt > input_max)
    return fail(
        fmt::format("\"{}\" does not fit after {} of {} digits", target, input_cnt, input_max));
  std::vector<Object*> keys;
  for (char ch : target) {
    const int d = ch - '0';
    // Tapping that key would run the check in the middle of the text instead of adding the digit.
    if (d == check_key_) return fail(fmt::format("digit {} cannot be typed: its key checks", d));
    Object* k = key_for(d);
    if (!k) return fail(fmt::format("no key bound to digit {}", d));
    keys.push_back(k);
  }
  // No check key is needed when the taps fill an `autocheck` panel exactly: with `input_max` 4 and
  // one digit entered, three more trigger the check, and an extra tap would be a second one.
  if (!autocheck || static_cast<int>(target.size()) + input_cnt != input_max) {
    Object* k = key_for(check_key_);
    if (!k) k = FindKey(owner(), {"TenkeyCheck"}, nullptr);
    if (!k) return fail(fmt::format("no check key (key {})", check_key_));
    keys.push_back(k);
  }
  return keys;
}

}  // namespace qm
