// The frame capture of the SDL front end: the window renderer's last drawn frame, or, in a
// headless run, the engine's current frame drawn by an off-screen software renderer made on first
// use. Both read what the game itself drew; neither scales or stores it.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backends/sdl/offscreen.h"
#include "backends/sdl/sdl_renderer.h"
#include "platform/frame_capture.h"

namespace qm {

// The target the renderer drew last, at its own size. `renderer` must outlive this object.
class RendererFrameCapture : public FrameCapture {
 public:
  explicit RendererFrameCapture(SdlRenderer& renderer) : renderer_(renderer) {}
  bool Capture(RgbImage* out, std::string* error) override;

 private:
  SdlRenderer& renderer_;
};

// What `frame` returns, drawn off-screen at the reference size with the content's pictures.
class OffscreenFrameCapture : public FrameCapture {
 public:
  OffscreenFrameCapture(std::filesystem::path content_dir,
                        std::function<std::vector<DrawItem>()> frame)
      : content_dir_(std::move(content_dir)), frame_(std::move(frame)) {}
  bool Capture(RgbImage* out, std::string* error) override;

 private:
  std::filesystem::path content_dir_;
  std::function<std::vector<DrawItem>()> frame_;
  std::unique_ptr<OffscreenRenderer> offscreen_;
};

// Straight ARGB8888 as RGB.
RgbImage RgbFromArgb(const std::vector<uint32_t>& argb, int w, int h);

}  // namespace qm
