// Draws one picture's SVG with librsvg on a cairo image surface, stretched to a requested pixel
// size, as straight-alpha ARGB8888 pixels for a texture. Owns no state: every call parses its own
// handle, so different pictures (or bands of one) may be drawn on different threads at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qm {

// The largest rendering asked for: a side, and the pixels in all.
constexpr int kMaxRenderSide = 8192;
constexpr int64_t kMaxRenderPixels = int64_t(32) << 20;
// The largest viewBox side a picture may have, in its own units.
constexpr float kMaxViewBoxSide = 100000;

// Draws `svg` into exactly w x h pixels (its viewBox stretched to fill), row by row from the top
// left, 0xAARRGGBB straight alpha. A large picture is cut into horizontal bands drawn on up to
// `threads` threads (each band its own handle and surface). False, with the reason in `error`,
// when the size is below 1 or over the limits above, or librsvg cannot parse or draw the SVG (a
// <use> cycle, too many referenced elements, ...).
bool RenderSvg(const std::string& svg, int w, int h, std::vector<uint32_t>* argb,
               std::string* error, unsigned threads = 1);

// The versions of librsvg and cairo this process draws with, e.g. "librsvg 2.54.7, cairo 1.16.0":
// part of the disk cache's key, so an upgrade renders the pictures anew.
std::string SvgRendererVersion();

// Parses `svg` and reads its viewBox, which must be there, positive and at most kMaxViewBoxSide
// on a side. False with librsvg's message (which carries the line where it has one) or a word on
// the viewBox; `line` is that line or 0.
bool ParseSvg(const std::string& svg, float* width, float* height, std::string* error, int* line);

}  // namespace qm
