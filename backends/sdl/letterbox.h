// The letterbox: where the reference screen (1080x1920) sits in a window of any size, keeping
// its aspect, centred, with bars on the sides or at the top and bottom. Pure arithmetic.
#pragma once

#include "engine/math.h"

namespace qm {

struct Letterbox {
  int x = 0, y = 0, w = 0, h = 0;  // the picture's rectangle in window pixels
  float scale = 1;                 // window pixels per reference pixel
};

// The largest centred rectangle of the reference aspect inside a window of win_w x win_h pixels.
Letterbox FitLetterbox(int win_w, int win_h, Vec2 reference);
// A window point (pixels, origin top left) as a reference-screen point; points on the bars map
// outside 0..reference (callers clamp or ignore them).
Vec2 WindowToReference(const Letterbox& lb, float wx, float wy);
// The window size that fits a usable screen area at the reference aspect (90% of its height).
void FitWindowToScreen(int screen_w, int screen_h, Vec2 reference, int* w, int* h);

}  // namespace qm
