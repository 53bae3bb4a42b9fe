#include "pictures/svg_render.h"

#include <cairo.h>
#include <fmt/format.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "pictures/svg_use_budget.h"

namespace qm {

namespace {

// A parsed handle, released on scope exit.
struct Handle {
  RsvgHandle* h = nullptr;
  Handle() = default;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (h) g_object_unref(h);
  }
};

// librsvg's message, and the line it names ("... on line 12 ..." / "line 12:"), if any.
std::string TakeError(GError* e, int* line) {
  std::string msg = e && e->message ? e->message : "unknown error";
  if (e) g_error_free(e);
  while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
  if (line) {
    *line = 0;
    for (size_t at = msg.find("line"); at != std::string::npos; at = msg.find("line", at + 4)) {
      size_t i = at + 4;
      while (i < msg.size() && (msg[i] == ' ' || msg[i] == ':')) ++i;
      if (i < msg.size() && msg[i] >= '0' && msg[i] <= '9') {
        *line = std::atoi(msg.c_str() + i);
        break;
      }
    }
  }
  return msg;
}

// Reads `svg` into a handle, its <use> budget already checked.
bool OpenChecked(const std::string& svg, Handle* out, std::string* error, int* line) {
  GError* e = nullptr;
  out->h = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &e);
  if (!out->h) {
    *error = TakeError(e, line);
    return false;
  }
  return true;
}

// Reads `svg` into a handle; a picture past the <use> budget is refused first, so librsvg never
// expands it.
bool Open(const std::string& svg, Handle* out, std::string* error, int* line) {
  int use_line = 0;
  if (!WithinUseBudget(svg, error, &use_line)) {
    if (line) *line = use_line;
    return false;
  }
  return OpenChecked(svg, out, error, line);
}

bool ViewBox(RsvgHandle* h, float* w, float* h_out, std::string* error) {
  gboolean has_w = FALSE, has_h = FALSE, has_vb = FALSE;
  RsvgLength lw, lh;
  RsvgRectangle vb{};
  rsvg_handle_get_intrinsic_dimensions(h, &has_w, &lw, &has_h, &lh, &has_vb, &vb);
  if (!has_vb) {
    *error = "the <svg> element needs a viewBox=\"0 0 width height\" (the design box)";
    return false;
  }
  if (!std::isfinite(vb.width) || !std::isfinite(vb.height) || vb.width <= 0 || vb.height <= 0 ||
      vb.width > kMaxViewBoxSide || vb.height > kMaxViewBoxSide) {
    *error = fmt::format("the viewBox is {} x {}: each side must be above 0 and at most {}",
                         vb.width, vb.height, kMaxViewBoxSide);
    return false;
  }
  *w = static_cast<float>(vb.width);
  *h_out = static_cast<float>(vb.height);
  return true;
}

// Draws rows [y0, y1) of the w x h rendering into out (w * (y1 - y0) pixels); the picture's <use>
// budget was checked before the bands.
bool DrawBand(const std::string& svg, int w, int h, int y0, int y1, uint32_t* out,
              std::string* error) {
  Handle handle;
  float vw = 0, vh = 0;
  if (!OpenChecked(svg, &handle, error, nullptr) || !ViewBox(handle.h, &vw, &vh, error))
    return false;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, y1 - y0);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    *error = fmt::format("cannot make a {}x{} surface", w, y1 - y0);
    cairo_surface_destroy(surface);
    return false;
  }
  cairo_t* cr = cairo_create(surface);
  // The viewBox stretched to the whole size, whatever the file's preserveAspectRatio says.
  cairo_translate(cr, 0, -y0);
  cairo_scale(cr, w / double(vw), h / double(vh));
  const RsvgRectangle viewport{0, 0, vw, vh};
  GError* e = nullptr;
  const bool ok = rsvg_handle_render_document(handle.h, cr, &viewport, &e);
  cairo_destroy(cr);
  if (!ok) {
    *error = TakeError(e, nullptr);
    cairo_surface_destroy(surface);
    return false;
  }
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < y1 - y0; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
    uint32_t* dst = out + size_t(y) * w;
    for (int x = 0; x < w; ++x) {
      // Cairo's pixels are premultiplied; textures take straight alpha.
      const uint32_t p = row[x];
      const uint32_t a = p >> 24;
      if (a == 255 || a == 0) {
        dst[x] = a == 0 ? 0 : p;
        continue;
      }
      auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
      dst[x] = (a << 24) | (un((p >> 16) & 255) << 16) | (un((p >> 8) & 255) << 8) | un(p & 255);
    }
  }
  cairo_surface_destroy(surface);
  return true;
}

}  // namespace

std::string SvgRendererVersion() {
  return fmt::format("librsvg {}.{}.{}, cairo {}", rsvg_major_version, rsvg_minor_version,
                     rsvg_micro_version, cairo_version_string());
}

bool ParseSvg(const std::string& svg, float* width, float* height, std::string* error, int* line) {
  Handle handle;
  *line = 0;
  return Open(svg, &handle, error, line) && ViewBox(handle.h, width, height, error);
}

bool RenderSvg(const std::string& svg, int w, int h, std::vector<uint32_t>* argb,
               std::string* error, unsigned threads) {
  if (w < 1 || h < 1 || w > kMaxRenderSide || h > kMaxRenderSide ||
      int64_t(w) * h > kMaxRenderPixels) {
    *error = fmt::format("cannot render at {}x{} (sides 1 to {}, at most {} pixels)", w, h,
                         kMaxRenderSide, kMaxRenderPixels);
    return false;
  }
  int use_line = 0;
  if (!WithinUseBudget(svg, error, &use_line)) {  // once, not once per band
    argb->clear();
    return false;
  }
  argb->assign(size_t(w) * h, 0);
  // Bands of at least this many pixels: below it a thread (and a parse) costs more than it saves.
  constexpr int64_t kBandPixels = 256 * 1024;
  const int bands = static_cast<int>(
      std::clamp<int64_t>(int64_t(w) * h / kBandPixels, 1, std::max(1u, std::min(threads, 16u))));
  std::vector<std::string> errors(bands);
  std::vector<char> ok(bands, 0);
  auto band = [&](int b) {
    const int y0 = int(int64_t(h) * b / bands), y1 = int(int64_t(h) * (b + 1) / bands);
    ok[b] = DrawBand(svg, w, h, y0, y1, argb->data() + size_t(y0) * w, &errors[b]);
  };
  std::vector<std::thread> workers;
  for (int b = 1; b < bands; ++b) workers.emplace_back(band, b);
  band(0);
  for (std::thread& t : workers) t.join();
  for (int b = 0; b < bands; ++b)
    if (!ok[b]) {
      *error = errors[b];
      argb->clear();
      return false;
    }
  return true;
}

}  // namespace qm
