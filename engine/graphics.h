// What an object shows: a sprite (a named picture with a colour, a sort order and a material) or a
// label (text with a colour, an alignment and colour markup), and the UI panel that sorts what is
// under it by depth. None draws itself; the engine collects them into the renderer's list.
#pragma once

#include <string>
#include <vector>

#include "engine/object.h"
#include "platform/renderer.h"

namespace qm {

class Sprite : public Component {
 public:
  static constexpr std::string_view kTypeName = "Sprite";
  std::string sprite_name;
  Color color;
  int order = 0;        // sort order: higher draws later (on top)
  Vec2 size{100, 100};  // in the object's plane units
  bool visible = true;  // the renderer switch; the object itself stays active
  // How the renderer draws the picture: `material.name` empty for plain; "iris" is a cover with a
  // round hole in the middle whose size is the float "_Range" (1: no cover at all, 0: no hole).
  Material material;

  // The material's float parameters, by name.
  void SetFloat(std::string_view param, float value) { material.SetFloat(param, value); }
  // The parameter's value, or `fallback` when it was never set.
  float GetFloat(std::string_view param, float fallback = 0) const {
    return material.Float(param, fallback);
  }

  std::string_view TypeName() const override { return "Sprite"; }
  std::unique_ptr<Component> Clone() const override { return CopyComponent(*this); }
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
  std::unique_ptr<Component> Clone() const override { return CopyComponent(*this); }
  uint32_t Traits() const override { return kDrawable; }
  std::string Describe() const override;
};

// A panel of the UI plane: everything drawn under its object sorts by the panel's depth first
// (higher on top), then by its own order. Widgets under no panel have depth 0; the nearest panel
// above a widget counts.
class UIPanel : public Component {
 public:
  static constexpr std::string_view kTypeName = "UIPanel";
  int depth = 0;
  std::string_view TypeName() const override { return kTypeName; }
  std::unique_ptr<Component> Clone() const override { return CopyComponent(*this); }
  uint32_t Traits() const override { return kPanel; }
  std::string Describe() const override;
};

// Cuts a label text into coloured runs by the markup Label::Runs() describes; `base` is the
// label's colour (its alpha scales every run). What the renderer uses, since a DrawItem carries
// only the text.
std::vector<TextRun> SplitRuns(std::string_view text, Color base);

// Parses "RRGGBB" or "RRGGBBAA" (an optional leading "#"); false if it is not a colour code.
bool ParseColorCode(std::string_view code, Color* out);

}  // namespace qm
