// How many elements an SVG amounts to once every <use> is put in the place of what it refers to:
// a file of a few hundred bytes can double its elements at each of thirty levels of <use>, which
// librsvg would draw for minutes. Reads the document with libxml2 (no network, no entities);
// draws nothing.
#pragma once

#include <cstdint>
#include <string>

namespace qm {

// The most elements a picture may amount to with its <use> references expanded.
constexpr int64_t kMaxExpandedSvgElements = 200000;
// The deepest a picture may nest with its <use> references expanded: librsvg draws each level on
// the stack (about 3 KB each), and libxml2 already refuses a document nested deeper than this.
constexpr int kMaxExpandedSvgDepth = 256;

// True when `svg` amounts to at most kMaxExpandedSvgElements elements with every <use> expanded.
// False with the reason in `error` (and the line of the element that passed the budget, or 0) when
// it amounts to more, nests deeper than kMaxExpandedSvgDepth, or when a <use> leads back to an
// element it lies in: librsvg breaks such a cycle only where the same <use> comes round again, so a
// few of them multiply to millions. A document libxml2 cannot read passes, so that librsvg's own
// message names the fault.
bool WithinUseBudget(const std::string& svg, std::string* error, int* line);

}  // namespace qm
