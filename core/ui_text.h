// The message window's typing view: builds an entry's display text from its tags (colour markup,
// wait spans, the gimmick tag) and types it into the message label character by character, or
// shows it whole. It does not place portraits (UI_Character) nor drive the toolbar buttons
// (GameManager's text operations do).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/graphics.h"
#include "engine/object.h"
#include "engine/sequence.h"
#include "loader/binder.h"
#include "loader/text_events.h"

namespace qm {

class UI_Text : public Component {
 public:
  static constexpr std::string_view kTypeName = "UI_Text";

  UI_Text() = default;
  UI_Text(const UI_Text&) = delete;
  UI_Text& operator=(const UI_Text&) = delete;

  Label* text_labels = nullptr;          // the message label (scene data)
  float default_wait = 0.01f;            // seconds per typed character
  bool text_completed = true;            // the current entry is fully shown
  std::string text_gimmic;               // gimmick tag of the current entry, empty if none
  const TextEvent* now_event = nullptr;  // the event being shown; not owned
  SequenceHandle line_typer;             // the line typer now running

  static void Bind(UI_Text& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }
  std::string Describe() const override;

  // Types entry `text_num` of `text_event` into `label` line by line. Abandoned (types nothing
  // more) as soon as another show begins or the typing is stopped. Both pointers must outlive it.
  Seq TextScrollShow(Label* label, const TextEvent* text_event, int text_num);
  // Shows entry `text_num` whole at once, wait spans left out, and ends any typing.
  void TextSkipShow(Label* label, const TextEvent* text_event, int text_num);
  // Stops the running line typer, if any, and abandons the show it belonged to.
  void StopScroll();
  // The display text of an entry: colour spans wrapped in label markup, wait spans wrapped in
  // "[w..]" ... "[/w]" unless `skip`. Sets `text_gimmic` from a tag whose code has no "[".
  std::string TextRebuild(const TextParameter& param, bool skip);
  // Cuts at every "\n"; the part after the last one is the last line (possibly empty).
  static std::vector<std::string> TextLineSplit(const std::string& text);
  // The typer: appends the line's UTF-8 characters one by one to `label`, pausing the current
  // wait after each; "[w<n>]" sets the wait, "[/w]" restores `default_wait`, any other bracketed
  // tag is appended whole without a pause. A "[" with no "]" after it is typed as plain text.
  // Stops early once `text_completed` is set.
  Seq TextScroll(Label* label, std::string line);

  // Counts shows begun and typings stopped: a sequence that remembers it can tell whether its
  // show was overtaken (another show began, or the typing was stopped).
  uint64_t typing_serial() const { return typing_serial_; }

 private:
  void StopLineTyper();
  uint64_t typing_serial_ = 0;
};

// The number written in a wait tag ("[w0.08]" gives 0.08): its digits and points read as one
// number; 0 when there is none or it cannot be read.
float WaitOfTag(std::string_view tag);

}  // namespace qm
