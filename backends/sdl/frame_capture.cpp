/*
 * Reads a drawn frame back as ARGB pixels and repacks it as RGB, dropping the alpha. One capture
 * reads the target of a renderer it was given; the other first draws the current frame on an
 * off-screen renderer, which it keeps for later calls.
 */
#include "backends/sdl/frame_capture.h"

#include <fmt/format.h>

namespace qm {

RgbImage RgbFromArgb(const std::vector<uint32_t>& argb, int w, int h) {
  RgbImage img;
  if (w <= 0 || h <= 0 || argb.size() < size_t(w) * h) return img;
  img.width = w;
  img.height = h;
  img.rgb.resize(size_t(w) * h * 3);
  for (size_t i = 0; i < size_t(w) * h; ++i) {
    const uint32_t p = argb[i];
    img.rgb[i * 3 + 0] = (p >> 16) & 255;
    img.rgb[i * 3 + 1] = (p >> 8) & 255;
    img.rgb[i * 3 + 2] = p & 255;
  }
  return img;
}

bool RendererFrameCapture::Capture(RgbImage* out, std::string* error) {
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  if (!renderer_.ReadPixels(&px, &w, &h)) {
    *error = fmt::format("cannot read the frame back: {}", SDL_GetError());
    return false;
  }
  *out = RgbFromArgb(px, w, h);
  return !out->empty();
}

bool OffscreenFrameCapture::Capture(RgbImage* out, std::string* error) {
  if (!offscreen_) {
    std::vector<PictureProblem> problems;
    // Creation loads the fonts and pictures, so it is done once. If it fails the pointer stays
    // null and the next call tries again.
    offscreen_ = OffscreenRenderer::Create(content_dir_, 1.f, error, &problems);
    if (!offscreen_) return false;
  }
  offscreen_->renderer().Draw(frame_());
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  if (!offscreen_->renderer().ReadPixels(&px, &w, &h)) {
    *error = fmt::format("cannot read the off-screen frame back: {}", SDL_GetError());
    return false;
  }
  *out = RgbFromArgb(px, w, h);
  return !out->empty();
}

}  // namespace qm
