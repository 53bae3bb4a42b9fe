// Toggle panels: a row of elements, each showing a state value 0 .. input_max - 1 by a
// sprite frame, a tint, a position or a rotation; a tap advances one element, cycling; a check
// compares the values written in decimal, concatenated, with the answer and runs `clear` or
// `faild`. One implementation; the members (St01_Input ...) differ only by name and data. The
// panel does not play sounds, set limiters or delay checks: the stage's feed does (lock_feeds.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/event_list.h"
#include "engine/math.h"
#include "engine/object.h"
#include "locks/lock_panel.h"

namespace qm {

class Binder;

class TogglePanel : public Component, public LockPanel {
 public:
  // The family's name for references to any member (Binder::Ref<TogglePanel>).
  static constexpr std::string_view kTypeName = "TogglePanel";
  // Key numbers with a meaning of their own.
  static constexpr int kCheckKey = 100;
  static constexpr int kResetKey = 101;

  enum class Mode : int32_t { Sprite = 0, Color = 1, Position = 2, Rotation = 3 };

  // --- scene data ---
  Mode mode = Mode::Sprite;
  std::vector<Object*> input_objs;  // the elements, in answer order
  std::vector<Vec3>
      change_transform;             // per state: local position (Position) or rotation (Rotation)
  std::vector<Color> change_color;  // per state: tint of the element's sprite (Color)
  std::string answer_text;
  int input_max = 2;
  bool autocheck = false;
  EventList clear;
  EventList faild;
  // --- state ---
  std::vector<int> input_num;  // one value per element, all 0 after Awake
  bool clear_flg = false;      // solved for good

  static void Bind(TogglePanel& self, Binder& b);
  std::string_view TypeName() const override { return member_; }
  std::string Describe() const override;
  void Awake() override;

  // 101 resets, 100 checks, 0 and up advances that element (then checks if `autocheck`). A key
  // outside the elements is reported once and ignored.
  void ToggleInput(int num);
  // Shows element `num` in its current value, by `mode`.
  void ToggleElement(int num);
  // Every value 0, every element shown in state 0.
  void TenkeyReset();
  // Nothing once solved; otherwise `faild` (values kept) or: element tap areas off, `clear`,
  // `clear_flg` set.
  void ToggleCheck();
  // The values written in decimal and concatenated, as the check compares them.
  std::string LockText() const;
  // Configuration errors of the scene data (empty when it is sound); also reported by Awake.
  std::vector<std::string> ConfigErrors() const;

  // LockPanel: per element, its key tapped (target - current) mod input_max times; the text is
  // split into one decimal value per element.
  std::vector<Object*> KeysFor(const std::optional<std::string>& text, std::string* error) override;
  Object& PanelObject() const override { return owner(); }
  std::string_view MemberName() const override { return member_; }
  // Splits `text` into one value per element, each in 0 .. input_max - 1 (without leading
  // zeros), so that LockText() would equal it; nullopt when no split exists.
  std::optional<std::vector<int>> SplitText(std::string_view text) const;

 protected:
  // `position_y_only`: mode Position sets only the local y (St05_Input).
  explicit TogglePanel(std::string_view member, bool position_y_only = false)
      : member_(member), position_y_only_(position_y_only) {}

 private:
  bool ValidKey(int num);
  void ShowState(Object& element, int v);
  std::string_view member_;
  bool position_y_only_;
};

// The members, registered under these names (lock_components.h).
class St01_Input final : public TogglePanel {
 public:
  static constexpr std::string_view kTypeName = "St01_Input";
  St01_Input() : TogglePanel(kTypeName) {}
};
class St02_Input final : public TogglePanel {
 public:
  static constexpr std::string_view kTypeName = "St02_Input";
  St02_Input() : TogglePanel(kTypeName) {}
};
class St05_Input final : public TogglePanel {
 public:
  static constexpr std::string_view kTypeName = "St05_Input";
  St05_Input() : TogglePanel(kTypeName, /*position_y_only=*/true) {}
};
class St07_Input final : public TogglePanel {
 public:
  static constexpr std::string_view kTypeName = "St07_Input";
  St07_Input() : TogglePanel(kTypeName) {}
};
class St08_Input_01 final : public TogglePanel {
 public:
  static constexpr std::string_view kTypeName = "St08_Input_01";
  St08_Input_01() : TogglePanel(kTypeName) {}
};

}  // namespace qm
