// The lines of a label: its coloured runs broken into lines no wider than the label's box, at the
// break opportunities of the Unicode line-breaking rules with the strict Japanese rules (no line
// starts with 。、！？」ー or a small kana, none ends with 「). Widths come from a measure the
// caller gives, in the box's own units; this measures and draws nothing itself.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/graphics.h"

namespace qm {

// The width of a piece of plain UTF-8 text (no markup, no line feed), in the box's units.
using MeasureText = std::function<float(std::string_view utf8)>;

struct TextLine {
  std::vector<TextRun> runs;  // the line's text in its colours; trailing spaces left out
  float width = 0;            // measured width of the whole line
  std::string Plain() const;
};

// The byte offsets in `paragraph` (UTF-8, no line feed) after which a line may end, ascending;
// the last is the paragraph's size. Empty for an empty paragraph.
std::vector<size_t> LineBreakOpportunities(std::string_view paragraph);

// Breaks the runs into lines: every "\n" ends a line; within a paragraph each line takes as much
// text as fits in `max_width` (greedy), ending at a break opportunity, and a piece with no
// opportunity that fits is cut between characters. `max_width` <= 0: only "\n" breaks. The result
// has at least one line (an empty text gives one empty line). `max_lines` > 0: layout stops after
// that many lines (what would fall below the box is neither measured nor kept).
std::vector<TextLine> BreakLines(const std::vector<TextRun>& runs, float max_width,
                                 const MeasureText& measure, size_t max_lines = 0);

}  // namespace qm
