/*
 * Keeps the committed UTF-8 text apart from the input method's unfinished composition and shows
 * the two joined in the label. Focus hands this object to the platform's text input as its sink;
 * the sink calls then change the text here, and Changed refreshes the label before the listeners
 * run. Blur undoes what Focus registered, and Watch calls it from a late update when the object is
 * hidden or a press lands elsewhere.
 */
#include "engine/text_field.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/engine.h"
#include "engine/graphics.h"
#include "engine/immediate_gui.h"
#include "engine/instantiate.h"

namespace qm {

// Counts the bytes that are not continuation bytes (10xxxxxx), so "é", C3 A9, counts as one.
size_t Utf8Length(std::string_view utf8) {
  size_t n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::string_view Utf8Prefix(std::string_view utf8, size_t n) {
  size_t seen = 0;
  // Stops at the lead byte of character number n, counted from 0, so the cut falls between
  // characters: "aéb" with n = 2 is cut at byte 3. Text of n characters or fewer comes back whole.
  for (size_t i = 0; i < utf8.size(); ++i)
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80 && seen++ == n)
      return utf8.substr(0, i);
  return utf8;
}

namespace {

// The text without control characters (line feeds, tabs, escapes): a field holds one line.
std::string Printable(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
  return out;
}

}  // namespace

TextField::TextField(const TextField& o)
    : Component(o),
      TextSink(),
      label(o.label),
      placeholder(o.placeholder),
      max_length(o.max_length),
      on_changed(o.on_changed),
      text_(o.text_) {}

TextField::~TextField() {
  // Blur is not used here: its Refresh would write through label and placeholder, which the field
  // does not own.
  if (input_) input_->Stop(*this);
  if (focused_ && owner().scene()) {
    engine().UnregisterGui(this);
    engine().RemoveLateUpdate(watch_);
  }
}

void TextField::Awake() {
  if (!label) label = owner().Get<Label>();
  Refresh();
}

void TextField::Refresh() {
  if (label) label->text = text_ + composition_;
  if (placeholder) placeholder->SetActive(text_.empty() && composition_.empty());
}

void TextField::Changed() {
  Refresh();
  if (changed) changed(*this);
  on_changed.Invoke();
}

void TextField::SetText(std::string_view utf8) {
  std::string next = Printable(utf8);
  if (max_length >= 0) next = std::string(Utf8Prefix(next, static_cast<size_t>(max_length)));
  // Typing into a full field ends here too, so the listeners hear nothing.
  if (next == text_) return;
  text_ = std::move(next);
  Changed();
}

void TextField::Focus() {
  if (focused_ || !owner().ActiveInHierarchy()) return;
  TextInput* in = engine().platform().text_input;
  if (!in) return;
  Engine& e = engine();
  const Vec3 p = owner().WorldPosition();
  Vec2 size = label ? label->size : Vec2{600, 100};
  focused_ = true;
  input_ = in;
  in->Start(*this, e.UIToScreen({p.x, p.y}), size);
  e.RegisterGui(this);
  // Also while the object is hidden, when its own updates stop.
  watch_ = e.AddLateUpdate([this] { Watch(); });
}

void TextField::Blur() {
  if (!focused_) return;
  focused_ = false;
  if (input_) input_->Stop(*this);
  input_ = nullptr;
  if (owner().scene()) {
    engine().UnregisterGui(this);
    engine().RemoveLateUpdate(watch_);
  }
  watch_ = 0;
  if (!composition_.empty()) {
    composition_.clear();
    Refresh();
  }
}

void TextField::OnTextInput(std::string_view utf8) {
  composition_.clear();
  composition_cursor_ = 0;
  SetText(text_ + std::string(utf8));
  // SetText returns early when the text stays the same, and the label would then still show the
  // composition cleared above.
  Refresh();
}

void TextField::OnTextComposition(std::string_view utf8, int cursor) {
  composition_ = Printable(utf8);
  composition_cursor_ = cursor;
  Refresh();
}

void TextField::OnTextErase() {
  // The empty check also keeps the length minus one below from wrapping around.
  if (!composition_.empty() || text_.empty()) return;
  text_.resize(Utf8Prefix(text_, Utf8Length(text_) - 1).size());
  Changed();
}

void TextField::Watch() {
  if (!focused_) return;
  Engine& e = engine();
  if (!owner().ActiveInHierarchy() ||
      (e.pointer().down_this_frame && e.HitTest(e.pointer().position) != &owner()))
    Blur();
}

void TextField::DrawImmediate(ImmediateGui& gui) {
  if (!focused_ || !label || !input_) return;
  Engine& e = engine();
  const Vec3 p = label->owner().WorldPosition();
  const Vec2 c = e.UIToScreen({p.x, p.y});
  const float px = label->font_size;
  const float before = input_->Measure(text_, px);
  const float whole = before + input_->Measure(composition_, px);
  // c.x is the label's centre: at 300, with a width of 200 and 80 of text, the text starts at 200,
  // at 260 when centred (1) or at 320 when right aligned (2).
  float left = c.x - label->size.x / 2;  // left aligned
  if (label->alignment == 1) left = c.x - whole / 2;
  if (label->alignment == 2) left = c.x + label->size.x / 2 - whole;
  const float base = c.y + px * 0.6f;
  Color ink = label->color;
  ink.a *= label->owner().WorldAlpha();
  if (!composition_.empty()) gui.DrawTexture({left + before, base, whole - before, 3}, ink);
  // The cursor counts characters of the composition; a negative one is held at 0, and one past the
  // end puts the caret after the whole composition.
  const size_t at = static_cast<size_t>(std::max(composition_cursor_, 0));
  const float caret =
      before + input_->Measure(Utf8Prefix(composition_, composition_.empty() ? 0 : at), px);
  gui.DrawTexture({left + caret, c.y - px * 0.6f, 3, px * 1.2f}, ink);
}

std::unique_ptr<Component> TextField::Clone() const {
  return std::unique_ptr<Component>(new TextField(*this));
}

void TextField::Remap(const CloneMap& map) {
  label = map.Of(label);
  placeholder = map.Of(placeholder);
}

std::string TextField::Describe() const {
  return fmt::format("\"{}\"{}{}", text_,
                     composition_.empty() ? "" : " composing \"" + composition_ + "\"",
                     focused_ ? " (focused)" : "");
}

}  // namespace qm
