// What an object shows: a sprite (a named picture with a colour and a sort order) or a label (text
// with a colour, an alignment and inline colour markup). Neither draws itself; the engine collects
// them into the renderer's list.
#pragma once

#include <string>
#include <vector>

#include "engine/object.h"

namespace qm {

class Sprite : public Component {
 public:
  static constexpr std::string_view kTypeName = "Sprite";
  std::string sprite_name;
  Color color;
  int order = 0;        // sort order: higher draws later (on top)
  Vec2 size{100, 100};  // in the object's plane units
  bool visible = true;  // the renderer switch; the object itself stays active

  std::string_view TypeName() const override { return "Sprite"; }
  uint32_t Traits() const override { return kDrawable; }
  std::string Describe() const override;
};

// One span of a label's text with the colour it is drawn in.
struct TextRun {
  std::string text;
  Color color;
};

class Label : public Component {
 public:
  static constexpr std::string_view kTypeName = "Label";
  std::string text;
  Color color;
  int alignment = 0;  // 0 left, 1 centre, 2 right
  float font_size = 40;
  Vec2 size{600, 100};
  int order = 0;
  bool visible = true;

  // The text cut into coloured runs: a colour code in brackets ("[RRGGBB]" or "[RRGGBBAA]")
  // starts a coloured span and "[-]" ends the innermost one (back to the colour before it).
  // "[c]" and "[/c]" are markers the label ignores (dropped, no change of colour); a "[-]" with
  // no span open is dropped too. Unknown or unclosed markup is kept as plain text.
  std::vector<TextRun> Runs() const;
  // The text without any colour markup (what a reader sees).
  std::string PlainText() const;

  std::string_view TypeName() const override { return "Label"; }
  uint32_t Traits() const override { return kDrawable; }
  std::string Describe() const override;
};

// Cuts a label text into coloured runs by the markup Label::Runs() describes; `base` is the
// label's colour (its alpha scales every run). What the renderer uses, since a DrawItem carries
// only the text.
std::vector<TextRun> SplitRuns(std::string_view text, Color base);

// Parses "RRGGBB" or "RRGGBBAA" (an optional leading "#"); false if it is not a colour code.
bool ParseColorCode(std::string_view code, Color* out);

}  // namespace qm
