// Letter panels: an on-screen keyboard whose keys append their text to a label; the
// label shows a placeholder until the first key; a check compares the label with every accepted
// answer and runs `clear` or `faild` (placeholder shown again with `reset_flg`). One
// implementation; SoftKeyboard and SoftKeyboard2 differ only in the key sound.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/event_list.h"
#include "engine/graphics.h"
#include "locks/lock_panel.h"

namespace qm {

class Binder;

class LetterPanel : public Component, public LockPanel {
 public:
  static constexpr std::string_view kTypeName = "LetterPanel";

  // --- scene data ---
  Label* input_label = nullptr;
  std::string init_text;
  bool reset_flg = false;
  std::vector<std::string> answer_text;
  EventList clear;
  EventList faild;
  // --- state ---
  bool init_flg = true;

  static void Bind(LetterPanel& self, Binder& b);
  std::string_view TypeName() const override { return member_; }
  std::string Describe() const override;
  void Awake() override;  // InitInput

  // Placeholder shown, `init_flg` set.
  void InitInput();
  // Key sound; trailing line feeds, spaces and ideographic spaces cut off; the placeholder
  // replaced on the first key; the text appended.
  void TextInput(const std::string& text);
  // The label's whole text against each answer in order: `clear` on the first match; otherwise
  // `faild`, then InitInput if `reset_flg`.
  void TextCheck();
  // What the label shows now (empty without a label).
  std::string Entry() const;
  std::string_view key_sound() const { return key_sound_; }
  std::vector<std::string> ConfigErrors() const;

  // `text` without its trailing U+000A, U+0020 and U+3000.
  static std::string TrimKeyText(std::string_view text);

  // LockPanel: the letter keys (longest key text first), then the enter key.
  std::vector<Object*> KeysFor(const std::optional<std::string>& text, std::string* error) override;
  Object& PanelObject() const override { return owner(); }
  std::string_view MemberName() const override { return member_; }

 protected:
  LetterPanel(std::string_view member, std::string_view key_sound)
      : member_(member), key_sound_(key_sound) {}

 private:
  std::string_view member_;
  std::string_view key_sound_;
};

class SoftKeyboard final : public LetterPanel {
 public:
  static constexpr std::string_view kTypeName = "SoftKeyboard";
  SoftKeyboard() : LetterPanel(kTypeName, "input_03") {}
};
class SoftKeyboard2 final : public LetterPanel {
 public:
  static constexpr std::string_view kTypeName = "SoftKeyboard2";
  SoftKeyboard2() : LetterPanel(kTypeName, "btn_tap") {}
};

}  // namespace qm
