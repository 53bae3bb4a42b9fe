/*
 * Fits the reference screen into a window with one scale for both axes, and maps window points
 * back by undoing first the offset, then the scale.
 */
#include "backends/sdl/letterbox.h"

#include <algorithm>
#include <cmath>

namespace qm {

Letterbox FitLetterbox(int win_w, int win_h, Vec2 reference) {
  Letterbox lb;
  if (win_w <= 0 || win_h <= 0 || reference.x <= 0 || reference.y <= 0) return lb;
  // The smaller ratio lets both sides fit: 1080x1920 in a 1920x1080 window gives min(1.78,
  // 0.5625), a picture of 608x1080 at x 656.
  lb.scale = std::min(win_w / reference.x, win_h / reference.y);
  lb.w = std::max(1, static_cast<int>(std::lround(reference.x * lb.scale)));
  lb.h = std::max(1, static_cast<int>(std::lround(reference.y * lb.scale)));
  lb.x = (win_w - lb.w) / 2;
  lb.y = (win_h - lb.h) / 2;
  return lb;
}

Vec2 WindowToReference(const Letterbox& lb, float wx, float wy) {
  if (lb.w <= 0 || lb.h <= 0) return {};
  return {(wx - lb.x) / lb.scale, (wy - lb.y) / lb.scale};
}

void FitWindowToScreen(int screen_w, int screen_h, Vec2 reference, int* w, int* h) {
  const float avail_h = screen_h * 0.9f, avail_w = screen_w * 0.9f;
  const float s = std::min(avail_w / reference.x, avail_h / reference.y);
  *w = std::max(180, static_cast<int>(reference.x * s));
  *h = std::max(320, static_cast<int>(reference.y * s));
}

}  // namespace qm
