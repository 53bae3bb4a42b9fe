// Number panels: a key pad whose keys append digits to an entry of at most input_max
// digits, shown as lit markers (how many, not which); a check compares the entry with the answer
// and runs `clear` (entry kept) or `faild` (entry cleared first when `autocheck`). One
// implementation; the members (St03_Input_01 ...) differ only by name and by which key checks.
// The pressed-key look, the sound and the failure line belong to the stage's feed (lock_feeds.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/event_list.h"
#include "engine/object.h"
#include "locks/lock_panel.h"

namespace qm {

class Binder;

class NumberPanel : public Component, public LockPanel {
 public:
  static constexpr std::string_view kTypeName = "NumberPanel";
  static constexpr int kCheckKey = 100;
  static constexpr int kResetKey = 101;

  // --- scene data ---
  std::vector<Object*> display_num;  // one marker per digit position
  std::string answer_text;
  int input_max = 4;
  bool autocheck = false;
  EventList clear;
  EventList faild;
  // --- state ---
  std::string input_text;
  int input_cnt = 0;

  static void Bind(NumberPanel& self, Binder& b);
  std::string_view TypeName() const override { return member_; }
  std::string Describe() const override;
  void Awake() override;

  // 101 resets, 100 checks, any other key appends its number (ignored when the entry is full),
  // then checks if `autocheck` and the entry is full.
  void TenkeyInput(int num);
  void TenkeyCheck();
  // Entry empty, every marker hidden.
  void TenkeyReset();
  // Markers 0 .. input_cnt - 1 lit, the others hidden.
  void NumberDisplay();
  std::vector<std::string> ConfigErrors() const;

  // The key the stage's feed turns into a check instead of a digit: 100, or 5 (St06_Input) and 7
  // (St08_Input_02).
  int check_key() const { return check_key_; }

  // LockPanel: the digit keys, then the check key unless `autocheck`.
  std::vector<Object*> KeysFor(const std::optional<std::string>& text, std::string* error) override;
  Object& PanelObject() const override { return owner(); }
  std::string_view MemberName() const override { return member_; }

 protected:
  NumberPanel(std::string_view member, int check_key) : member_(member), check_key_(check_key) {}

 private:
  std::string_view member_;
  int check_key_;
};

class St03_Input_01 final : public NumberPanel {
 public:
  static constexpr std::string_view kTypeName = "St03_Input_01";
  St03_Input_01() : NumberPanel(kTypeName, kCheckKey) {}
};
class St04_Input final : public NumberPanel {
 public:
  static constexpr std::string_view kTypeName = "St04_Input";
  St04_Input() : NumberPanel(kTypeName, kCheckKey) {}
};
class St06_Input final : public NumberPanel {
 public:
  static constexpr std::string_view kTypeName = "St06_Input";
  St06_Input() : NumberPanel(kTypeName, 5) {}
};
class St08_Input_02 final : public NumberPanel {
 public:
  static constexpr std::string_view kTypeName = "St08_Input_02";
  St08_Input_02() : NumberPanel(kTypeName, 7) {}
};

}  // namespace qm
