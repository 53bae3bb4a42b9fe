// Pictures: the SVG reader (viewBox and its limits), then a small rendering of what it accepts.
// Rendering is capped at 64 x 64 pixels so one input stays cheap; a refusal always says why.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "pictures/svg_render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string svg(reinterpret_cast<const char*>(data), size);
  float width = 0, height = 0;
  std::string error;
  int line = 0;
  if (!qm::ParseSvg(svg, &width, &height, &error, &line)) {
    QM_FUZZ_CHECK(!error.empty(), "a refused picture gave no reason");
    return 0;
  }
  QM_FUZZ_CHECK(std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0,
                "accepted viewBox " + std::to_string(width) + " x " + std::to_string(height));
  const float scale = 64.0f / std::max(width, height);
  const int w = std::clamp(static_cast<int>(width * scale), 1, 64);
  const int h = std::clamp(static_cast<int>(height * scale), 1, 64);
  std::vector<uint32_t> argb;
  error.clear();
  if (qm::RenderSvg(svg, w, h, &argb, &error))
    QM_FUZZ_CHECK(argb.size() == static_cast<size_t>(w) * h, "wrong pixel count");
  else
    QM_FUZZ_CHECK(!error.empty(), "a failed rendering gave no reason");
  return 0;
}
