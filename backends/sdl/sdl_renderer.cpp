/*
 * Draws a list of items, placed in reference coordinates, into an off-screen target texture, which
 * is then copied to the window, read back or saved as a PNG. Sprites are rasterised from SVG at
 * the size they are drawn at and labels are laid out on canvases of their own; both stay in
 * texture caches with limits on bytes and age. A counter raised by each Draw stamps what is used,
 * and the trimming of the caches and the settling of changing sizes compare against it. Init has
 * to succeed before the first Draw, since it makes sure of the font and the target.
 */
#include "backends/sdl/sdl_renderer.h"

#include <fmt/format.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "engine/debug.h"
#include "engine/graphics.h"
#include "engine/graphics_text.h"
#include "pictures/svg_render.h"

namespace qm {

namespace {

// A label with no box height lays out at most this many lines, and no label canvas is wider or
// taller than the largest texture a renderer is sure to take.
constexpr size_t kMaxUnboxedLabelLines = 200;
constexpr int kMaxLabelCanvasPx = 8192;

// Clamped first, so that a value outside 0..1 saturates instead of wrapping in the byte: 1.2 gives
// 255, 0.5 gives 128.
Uint8 Byte(float v) {
  return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255));
}

// The width of UTF-8 text in the font at its current size, in pixels.
int TextWidth(TTF_Font* font, std::string_view text) {
  // SDL_ttf wants a string that ends in a zero byte, which a view need not have, hence the copy
  // below. A failed measurement counts as width 0.
  if (text.empty()) return 0;
  int w = 0, h = 0;
  if (TTF_SizeUTF8(font, std::string(text).c_str(), &w, &h) != 0) return 0;
  return w;
}

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, const PictureBook& book, Vec2 reference,
                         FontFiles fonts, CacheLimits limits)
    : r_(renderer), book_(book), ref_(reference), files_(std::move(fonts)), limits_(limits) {}

// The SDL renderer itself is not destroyed here. It has to outlive this object, because the
// textures released below belong to it.
SdlRenderer::~SdlRenderer() {
  DropCaches();
  for (auto& [id, t] : images_) SDL_DestroyTexture(t.tex);
  if (target_) SDL_DestroyTexture(target_);
  for (Face& f : faces_)
    if (f.font) TTF_CloseFont(f.font);
  if (measure_.font) TTF_CloseFont(measure_.font);
}

bool SdlRenderer::Init(std::string* error) {
  // Opens the regular face now, so that a missing font file is reported here and not at the first
  // label. The size is only a start; Font changes it on demand.
  if (!Font(40, false)) {
    *error = fmt::format("cannot open the font {}: {}", files_.sans, TTF_GetError());
    return false;
  }
  // OffscreenRenderer sets the scale before Init, and then this call returns at once because the
  // target has its size already. Otherwise it makes the target at the current scale.
  SetRenderScale(scale_);
  if (!target_) {
    *error = fmt::format("cannot make the off-screen target: {}", SDL_GetError());
    return false;
  }
  return true;
}

void SdlRenderer::DrawImage(const DrawItem& d) {
  if (!d.pixels || d.pixels_w <= 0 || d.pixels_h <= 0) return;
  const float w = d.size.x * scale_, h = d.size.y * scale_;
  SDL_Rect dst{static_cast<int>(std::lround(d.center.x * scale_ - w / 2)),
               static_cast<int>(std::lround(d.center.y * scale_ - h / 2)),
               static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h))};
  if (dst.w <= 0 || dst.h <= 0) return;
  ImageTex& t = images_[d.image_id];
  // A texture cannot change its size, so a frame of another size under the same id gets a new one.
  if (t.tex && (t.w != d.pixels_w || t.h != d.pixels_h)) {
    SDL_DestroyTexture(t.tex);
    t = {};
  }
  if (!t.tex) {
    t.tex = SDL_CreateTexture(r_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, d.pixels_w,
                              d.pixels_h);
    if (!t.tex) {
      // The lookup above has already made an entry for this id; it is taken out again so that no
      // null texture stays in images_.
      images_.erase(d.image_id);
      return;
    }
    t.w = d.pixels_w;
    t.h = d.pixels_h;
    // Serial 0 stands for "nothing uploaded yet", so the upload below is sure to run. An item
    // whose own serial is 0 is uploaded at every draw.
    t.serial = 0;
  }
  t.last_draw = draw_serial_;
  // A frame is uploaded once, when it changes; an unchanged one is drawn from the texture.
  if (t.serial != d.image_serial || d.image_serial == 0) {
    void* dst_px = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(t.tex, nullptr, &dst_px, &pitch) != 0) return;
    // The locked texture may have rows longer than the pixels in them (its pitch), so the tightly
    // packed source is copied row by row.
    const size_t row = size_t(t.w) * 4;
    for (int y = 0; y < t.h; ++y)
      std::memcpy(static_cast<uint8_t*>(dst_px) + size_t(y) * pitch, d.pixels + y * row, row);
    SDL_UnlockTexture(t.tex);
    t.serial = d.image_serial;
    ++stats.images_uploaded;
  }
  SDL_SetTextureColorMod(t.tex, Byte(d.color.r), Byte(d.color.g), Byte(d.color.b));
  SDL_SetTextureAlphaMod(t.tex, Byte(d.color.a));
  SDL_SetTextureBlendMode(t.tex, d.color.a >= 0.999f ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  // SDL turns clockwise for a positive angle and the item's rotation counts the other way, hence
  // the minus sign.
  if (std::abs(d.rotation) > 0.01f)
    SDL_RenderCopyEx(r_, t.tex, nullptr, &dst, -d.rotation, nullptr, SDL_FLIP_NONE);
  else
    SDL_RenderCopy(r_, t.tex, nullptr, &dst);
}

// The textures in images_ are left alone: they have the size of their source pixels, so a new
// render scale does not outdate them.
void SdlRenderer::DropCaches() {
  for (auto& [k, t] : pictures_)
    if (t.tex) SDL_DestroyTexture(t.tex);
  pictures_.clear();
  picture_bytes_ = 0;
  for (auto& [k, t] : labels_)
    if (t.t.tex) SDL_DestroyTexture(t.t.tex);
  labels_.clear();
  label_lru_.clear();
  label_bytes_ = 0;
}

void SdlRenderer::TrimPictures() {
  // Stale ones go in any case; over the limit, the least recently drawn go first.
  std::vector<std::pair<uint64_t, std::string>> order;
  // Only pictures not used in the current draw can go. A frame that needs more than the byte limit
  // therefore keeps everything it has just drawn.
  for (auto& [name, t] : pictures_)
    if (t.last_draw < draw_serial_) order.push_back({t.last_draw, name});
  std::sort(order.begin(), order.end());
  // The order is oldest first, so the loop can end at the first entry that is neither stale nor in
  // the way of the byte limit. With a stale limit of 100, at draw 500 a picture last drawn at 399
  // goes (101 > 100), while one from 400 stays if the bytes fit.
  for (const auto& [last, name] : order) {
    const bool stale = draw_serial_ - last > limits_.stale_draws;
    if (!stale && picture_bytes_ <= limits_.picture_bytes) break;
    auto it = pictures_.find(name);
    picture_bytes_ -= it->second.bytes();
    if (it->second.tex) SDL_DestroyTexture(it->second.tex);
    pictures_.erase(it);
    ++stats.pictures_evicted;
  }
}

void SdlRenderer::TrimLabels() {
  // The back of label_lru_ is the label unused for longest, since LabelTexture puts every hit and
  // every new label at the front. If the last one may stay, the ones before it may too.
  while (!label_lru_.empty() &&
         (labels_.size() > limits_.max_labels || label_bytes_ > limits_.label_bytes ||
          draw_serial_ - labels_[label_lru_.back()].t.last_draw > limits_.stale_draws)) {
    auto it = labels_.find(label_lru_.back());
    if (it->second.t.last_draw == draw_serial_) break;  // drawn in this frame: keep
    label_bytes_ -= it->second.t.bytes();
    if (it->second.t.tex) SDL_DestroyTexture(it->second.t.tex);
    // A map entry holds an iterator into the list and the list holds the key of the entry, so both
    // have to be removed together.
    labels_.erase(it);
    label_lru_.pop_back();
  }
}

void SdlRenderer::SetRenderScale(float scale) {
  const int w = std::max(1, static_cast<int>(std::lround(ref_.x * scale)));
  const int h = std::max(1, static_cast<int>(std::lround(ref_.y * scale)));
  // Compared in whole target pixels: with a 1080x1920 reference, 0.5 and 0.5001 both give 540x960,
  // so the target, the caches and the old scale_ are kept.
  if (target_ && w == tw_ && h == th_) return;
  // Pictures and labels were rasterised for the old scale, so none of them fits the new target.
  DropCaches();
  if (target_) SDL_DestroyTexture(target_);
  scale_ = scale;
  tw_ = w;
  th_ = h;
  // Opaque XRGB: the format of most window surfaces (a plain copy to present), and the one SDL's
  // software blitter blends ARGB sprites onto fastest.
  target_ = SDL_CreateTexture(r_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, w, h);
}

// Each face is a single font that is resized on demand. A returned pointer has the requested size
// only until the next call for the same face with another size.
TTF_Font* SdlRenderer::Font(int px, bool bold) {
  px = std::clamp(px, 4, 400);
  Face& face = faces_[bold ? 1 : 0];
  if (!face.font) {
    face.font = TTF_OpenFontIndex((bold ? files_.sans_bold : files_.sans).c_str(), px, 0);
    // If the bold file cannot be opened, the regular one takes its slot, so that bold text still
    // appears.
    if (!face.font && bold) face.font = TTF_OpenFontIndex(files_.sans.c_str(), px, 0);
    if (!face.font) return nullptr;
    face.px = px;
  }
  // The new size is noted only when the change worked, so a failed one is tried again at the next
  // call.
  if (face.px != px && TTF_SetFontSize(face.font, px) == 0) face.px = px;
  return face.font;
}

// Kept apart from the drawing faces, so that measuring at the reference size does not resize the
// font that labels are drawn with.
TTF_Font* SdlRenderer::MeasureFont(int px) {
  px = std::clamp(px, 1, 400);
  if (!measure_.font) {
    measure_.font = TTF_OpenFontIndex(files_.sans.c_str(), px, 0);
    if (!measure_.font) return nullptr;
    measure_.px = px;
  }
  if (measure_.px != px && TTF_SetFontSize(measure_.font, px) == 0) measure_.px = px;
  return measure_.font;
}

float SdlRenderer::MeasureLine(std::string_view text, float px) {
  // Fonts are measured at whole sizes: 21.6 is measured as 22. Without a font the width is 0.
  TTF_Font* font = MeasureFont(static_cast<int>(std::lround(px)));
  return font ? static_cast<float>(TextWidth(font, text)) : 0.f;
}

SdlRenderer::Tex SdlRenderer::MakeTexture(const std::vector<uint32_t>& argb, int w, int h,
                                          bool opaque) {
  Tex t;
  t.w = w;
  t.h = h;
  t.opaque = opaque;
  t.tex = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
  // The size is filled in even when no texture could be made, so the caller gets an entry with a
  // null tex, which has to be tested before it is drawn.
  if (!t.tex) return t;
  SDL_UpdateTexture(t.tex, nullptr, argb.data(), w * 4);
  SDL_SetTextureBlendMode(t.tex, SDL_BLENDMODE_BLEND);
  return t;
}

// The keys of pictures_ and prepared_ have the same form. The separator right after the name keeps
// a search by prefix to one picture: "door" followed by it does not match "doorway".
std::string SdlRenderer::WantKey(const std::string& name, int w, int h) {
  return fmt::format("{}\x1f{}x{}", name, w, h);
}

bool SdlRenderer::Settled(const std::string& name, int w, int h) {
  // One entry per size, not per picture: sprites sharing a picture at different sizes (the
  // buttons of one panel) each settle, instead of taking turns to start the other's count anew.
  Want& want = wants_[WantKey(name, w, h)];
  // The count runs on while the size was asked for in this draw or the one before; after a gap it
  // starts anew. A size first wanted at draw 10, and in each draw since, settles at draw 10 +
  // kSettleDraws. A last of 0 marks an entry just made by the lookup.
  if (want.last && want.last + 1 >= draw_serial_) {
    want.last = draw_serial_;
    return draw_serial_ - want.since >= kSettleDraws;
  }
  want = {draw_serial_, draw_serial_};
  return false;
}

// Answers what Settled will answer in this draw, but leaves the entry as it is, so that looking
// ahead in Prepare does not disturb the count.
bool SdlRenderer::WouldSettle(const std::string& name, int w, int h) const {
  auto it = wants_.find(WantKey(name, w, h));
  if (it == wants_.end()) return false;
  const Want& want = it->second;
  return want.last + 1 >= draw_serial_ && draw_serial_ - want.since >= kSettleDraws;
}

void SdlRenderer::CapSize(int* w, int* h) const {
  // Never more than twice the target's side: a sprite zoomed past the screen is drawn scaled.
  const int cap = 2 * std::max(tw_, th_);
  if (*w > cap || *h > cap) {
    // One factor for both sides keeps the aspect: a 1080x1920 target has a cap of 3840, so
    // 7680x1000 becomes 3840x500.
    const float k = float(cap) / std::max(*w, *h);
    *w = static_cast<int>(*w * k);
    *h = static_cast<int>(*h * k);
  }
  *w = std::max(*w, 1);
  *h = std::max(*h, 1);
}

// Has to decide as PictureTexture will, or the work is misplaced: a needless true renders pixels
// that Draw throws away at its end, a missed true leaves the render to the drawing thread.
bool SdlRenderer::NeedsRender(const std::string& name, int* w, int* h) const {
  if (!book_.Find(name) || unknown_.count(name)) return false;
  // The capped size goes back to the caller, so that the key Prepare builds from it is the one
  // PictureTexture looks up.
  CapSize(w, h);
  const std::string prefix = name + '\x1f';
  bool any = false;
  // The map is sorted by key, so all cached sizes of one picture stand side by side, beginning at
  // the bare prefix.
  for (auto it = pictures_.lower_bound(prefix);
       it != pictures_.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
    if (std::abs(it->second.w - *w) <= 1 && std::abs(it->second.h - *h) <= 1) return false;
    any = true;
  }
  return !any || WouldSettle(name, *w, *h);
}

// With the renderer's version mixed into the picture's hash, neither an edited picture nor a
// changed renderer finds its old pixels on disk. Worker threads may come here at once; C++ makes
// sure that the static is set up only once.
uint64_t SdlRenderer::CacheKey(const Picture& p) {
  static const uint64_t renderer = SvgHash(SvgRendererVersion());
  return (p.hash ^ renderer) * 0x9E3779B97F4A7C15ull;
}

// Prepare runs this on worker threads, so it makes no SDL call and leaves the texture caches
// alone. It hands back plain pixels, and the drawing thread makes the texture.
SdlRenderer::Pixels SdlRenderer::RenderPixels(const Picture& p, int w, int h,
                                              unsigned threads) const {
  Pixels out;
  const uint64_t key = CacheKey(p);
  if (std::optional<std::vector<uint32_t>> cached = disk_.Load(key, w, h)) {
    out.argb = std::move(*cached);
    out.ok = out.from_disk = true;
    return out;
  }
  out.ok = RenderSvg(p.svg, w, h, &out.argb, &out.error, threads);
  // Only a good render is stored, so a failure is not loaded as a picture later.
  if (out.ok) disk_.Store(key, w, h, out.argb);
  return out;
}

// Renders ahead, several at a time, the pictures that the drawing loop will ask for, and leaves
// the pixels in prepared_ for PictureTexture to take. Items before `first` are hidden and not
// looked at.
void SdlRenderer::Prepare(const std::vector<DrawItem>& items, size_t first) {
  struct Job {
    std::string key;
    // Points into the picture book, which must not change before the workers are joined.
    const Picture* picture;
    int w, h;
  };
  std::vector<Job> jobs;
  std::set<std::string> seen;
  for (size_t i = first; i < items.size(); ++i) {
    const DrawItem& d = items[i];
    if (d.kind != DrawItem::Sprite || d.color.a <= 0.002f) continue;
    const float fw = d.size.x * scale_, fh = d.size.y * scale_;
    // A turned sprite can reach half its diagonal from the centre in any direction, which is what
    // the test against the target uses: 300x400 reaches 250.
    const float reach = std::abs(d.rotation) > 0.01f ? std::hypot(fw, fh) / 2 : 0;
    const float cx = d.center.x * scale_, cy = d.center.y * scale_;
    if (std::max(cx + fw / 2, cx + reach) < 0 || std::min(cx - fw / 2, cx - reach) > tw_ ||
        std::max(cy + fh / 2, cy + reach) < 0 || std::min(cy - fh / 2, cy - reach) > th_)
      continue;
    // Rounded just as Draw rounds, otherwise the key would not match.
    int w = static_cast<int>(std::lround(fw)), h = static_cast<int>(std::lround(fh));
    if (w <= 0 || h <= 0) continue;
    const std::string name(d.name);
    if (!NeedsRender(name, &w, &h)) continue;
    std::string key = fmt::format("{}\x1f{}x{}", name, w, h);
    // Sprites that share a picture and a size need one render between them, and an earlier call in
    // the same Draw may have made it already.
    if (prepared_.count(key) || !seen.insert(key).second) continue;
    jobs.push_back({std::move(key), book_.Find(name), w, h});
  }
  if (jobs.empty()) return;
  // hardware_concurrency may give 0 when the number is not known; the clamp makes that one worker.
  const unsigned all =
      threads_ ? threads_ : std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  const unsigned workers = std::min<unsigned>(all, static_cast<unsigned>(jobs.size()));
  // One thread a picture: librsvg walks the whole drawing for every band, so bands of one
  // picture cost more than they save (raster_bench: 3.7 ms whole, 4.9 ms in two bands).
  const unsigned bands = 1;
  // Given its full size before the threads start. Each worker writes only the elements whose index
  // it drew, so no lock is needed.
  std::vector<Pixels> done(jobs.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    // fetch_add hands out every index once, so a worker done with a small picture goes straight on
    // to the next one.
    for (size_t j; (j = next.fetch_add(1)) < jobs.size();)
      done[j] = RenderPixels(*jobs[j].picture, jobs[j].w, jobs[j].h, bands);
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < workers; ++t) pool.emplace_back(work);
  // The workers use jobs, next and done by reference, so all of them must have ended before the
  // results are moved out and these locals go.
  for (std::thread& t : pool) t.join();
  for (size_t j = 0; j < jobs.size(); ++j) prepared_[jobs[j].key] = std::move(done[j]);
}

// Gives the entry to draw a picture with: one of the right size within a pixel, the nearest one to
// stretch, a new render, or a placeholder. The result is not null, though its tex is null for a
// solid colour or when SDL could not make one. It points into pictures_ and holds until that entry
// is evicted.
SdlRenderer::Tex* SdlRenderer::PictureTexture(const std::string& name, int w, int h,
                                              bool* stretched) {
  CapSize(&w, &h);
  const std::string prefix = name + '\x1f';
  Tex* best = nullptr;
  float best_err = 0;
  for (auto it = pictures_.lower_bound(prefix);
       it != pictures_.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
    Tex& t = it->second;
    if (std::abs(t.w - w) <= 1 && std::abs(t.h - h) <= 1) {
      t.last_draw = draw_serial_;
      return &t;
    }
    // Logarithms make too big and too small count alike: for a wanted 100x100, both 200x200 and
    // 50x50 are off by 1.39.
    const float err = std::abs(std::log(float(t.w) / w)) + std::abs(std::log(float(t.h) / h));
    if (!best || err < best_err) best = &t, best_err = err;
  }
  // A placeholder has one size of its own: it is stretched to whatever it is drawn at.
  if (best && unknown_.count(name)) {
    best->last_draw = draw_serial_;
    return best;
  }
  // Drawn at a size it has no texture of: while that size keeps changing (a scale tween), the
  // nearest texture is stretched; once it holds for a few frames, the picture is rendered at it.
  if (best && !Settled(name, w, h)) {
    best->last_draw = draw_serial_;
    if (stretched) *stretched = true;
    return best;
  }
  // Reached when no size is cached yet, as then there is nothing to stretch and no point in
  // waiting, or when the wanted size has held long enough.
  const auto t0 = std::chrono::steady_clock::now();
  const Picture* p = book_.Find(name);
  std::vector<uint32_t> argb;
  bool drawn = false;
  if (p && !unknown_.count(name)) {
    const std::string key = fmt::format("{}{}x{}", prefix, w, h);
    Pixels px;
    if (auto it = prepared_.find(key); it != prepared_.end()) {
      px = std::move(it->second);
      // The pixels have been moved out, so the emptied entry must not be found again.
      prepared_.erase(it);
    } else {
      px = RenderPixels(*p, w, h, 1);
    }
    if (px.ok) {
      argb = std::move(px.argb);
      drawn = true;
      ++(px.from_disk ? stats.pictures_from_disk : stats.pictures_rendered);
    } else if (unknown_.insert(name).second) {
      // The insert succeeds only the first time, so a broken picture is reported once; being in
      // unknown_ also keeps it from being rendered again.
      Debug::LogWarning(fmt::format("cannot draw the picture {}: {}", p->file, px.error));
    }
  } else if (!p && unknown_.insert(name).second) {
    Debug::LogWarning(
        fmt::format("no picture for sprite \"{}\" (content/pictures/<theme>/{}.svg)", name, name));
  }
  if (!drawn) {
    // A clearly marked placeholder: magenta and black stripes.
    w = h = std::max(8, static_cast<int>(64 * scale_));
    argb.assign(size_t(w) * h, 0xFF1A001Au);
    // Pixels with the same x + y have the same colour, which makes the stripes diagonal. At 64
    // pixels the period is 10, of which 4 are magenta.
    const int period = std::max(4, w / 6), stripe = std::max(2, w / 16);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (((x + y) % period) < stripe) argb[size_t(y) * w + x] = 0xFFFF00FFu;
  }
  // One pass settles both questions and stops when both are answered with no. An opaque picture
  // can be drawn without blending and can hide what lies under it; a solid one needs no texture.
  bool opaque = true, solid = true;
  for (uint32_t v : argb) {
    opaque = opaque && (v >> 24) == 255;
    solid = solid && v == argb[0];
    if (!opaque && !solid) break;
  }
  Tex& t = pictures_[fmt::format("{}{}x{}", prefix, w, h)];
  if (t.tex || t.solid) {  // a placeholder made again (its size is its own): replace it
    // Taken off the total before the entry is reset, because bytes() is asked of the entry itself.
    picture_bytes_ -= t.bytes();
    if (t.tex) SDL_DestroyTexture(t.tex);
    t = Tex{};
  }
  if (solid) {
    // One colour (a cover, a dimmer): filled as a rectangle, no texture.
    t.w = w;
    t.h = h;
    t.opaque = opaque;
    t.solid = true;
    t.solid_argb = argb[0];
  } else {
    t = MakeTexture(argb, w, h, opaque);
  }
  t.last_draw = draw_serial_;
  // This total is kept by hand: added to here, lowered wherever an entry is removed. The byte
  // limit is checked against it, so a new place that changes an entry has to keep it right.
  picture_bytes_ += t.bytes();
  ++stats.pictures_rasterised;
  stats.raster_ms +=
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  return &t;
}

// Null means there is nothing to draw: the text is under 3 pixels high, a font is missing or SDL
// made no texture. Otherwise the result points into labels_.
const SdlRenderer::Tex* SdlRenderer::LabelTexture(const DrawItem& d) {
  const int px = static_cast<int>(std::lround(d.font_size * scale_));
  if (px < 3) return nullptr;
  const int box_w = static_cast<int>(std::lround(d.size.x * scale_));
  // Alpha is not in the key. The canvas is made at full opacity and DrawLabel sets the alpha on
  // the texture, so a fading label keeps using one canvas.
  const std::string key = fmt::format("{}|{}|{}|{:02x}{:02x}{:02x}|{}", px, box_w, d.alignment,
                                      Byte(d.color.r), Byte(d.color.g), Byte(d.color.b), d.name);
  if (auto it = labels_.find(key); it != labels_.end()) {
    // The splice moves the node without copying the key, and the iterator stored in the entry
    // stays valid.
    label_lru_.splice(label_lru_.begin(), label_lru_, it->second.lru);
    it->second.t.last_draw = draw_serial_;
    return &it->second.t;
  }
  // Lines are broken in reference pixels, measured at the reference font size, so that where a
  // line ends depends on the text, the font and the box only, never on the window's size.
  TTF_Font* ref_font = MeasureFont(static_cast<int>(std::lround(d.font_size)));
  if (!ref_font) return nullptr;
  Color base = d.color;
  base.a = 1;
  // The canvas holds the lines the box shows (a line cut by its bottom edge included) and no
  // more: a text far longer than its box is not laid out past it.
  const int ref_skip = std::max(1, TTF_FontLineSkip(ref_font));
  const size_t max_lines =
      d.size.y > 0 ? std::max<size_t>(1, static_cast<size_t>(std::ceil(d.size.y / ref_skip)))
                   : kMaxUnboxedLabelLines;
  const std::vector<TextLine> lines = BreakLines(
      SplitRuns(d.name, base), d.size.x,
      [&](std::string_view s) { return static_cast<float>(TextWidth(ref_font, s)); }, max_lines);
  TTF_Font* font = Font(px, false);
  if (!font) return nullptr;
  // The lines' widths at the drawn size (rounding of the glyphs may make one a little wider than
  // its reference width: such a line is narrowed to the box).
  std::vector<std::vector<int>> seg_w(lines.size());
  std::vector<int> line_w(lines.size(), 0);
  for (size_t li = 0; li < lines.size(); ++li)
    for (const TextRun& r : lines[li].runs) {
      seg_w[li].push_back(TextWidth(font, r.text));
      line_w[li] += seg_w[li].back();
    }
  const int skip = TTF_FontLineSkip(font);
  // A box with a width sets the canvas width, and lines are aligned inside it. Without one the
  // widest line decides.
  int w = std::max(1, box_w);
  if (box_w <= 0)
    for (int lw : line_w) w = std::max(w, lw);
  w = std::min(w, kMaxLabelCanvasPx);
  const int h = std::clamp(skip * static_cast<int>(lines.size()), 1, kMaxLabelCanvasPx);
  SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_FillRect(canvas, nullptr, 0);
  for (size_t li = 0; li < lines.size(); ++li) {
    const int lw = line_w[li];
    const float squeeze = lw > w ? static_cast<float>(w) / lw : 1.f;
    const int shown_w = lw > w ? w : lw;
    int x = d.alignment == 1 ? (w - shown_w) / 2 : d.alignment == 2 ? w - shown_w : 0;
    // The pen stays fractional and each run is rounded from the running sum, so rounding errors do
    // not add up along a squeezed line.
    float fx = static_cast<float>(x);
    for (size_t si = 0; si < lines[li].runs.size(); ++si) {
      const TextRun& s = lines[li].runs[si];
      const SDL_Color c{Byte(s.color.r), Byte(s.color.g), Byte(s.color.b), 255};
      if (SDL_Surface* g = TTF_RenderUTF8_Blended(font, s.text.c_str(), c)) {
        // The glyphs are copied with their alpha, not blended onto the empty canvas. Blending
        // happens once, when the finished label is drawn.
        SDL_SetSurfaceBlendMode(g, SDL_BLENDMODE_NONE);
        SDL_Rect dst{static_cast<int>(std::lround(fx)), static_cast<int>(li) * skip, g->w, g->h};
        if (squeeze < 1) {
          dst.w = std::max(1, static_cast<int>(std::lround(g->w * squeeze)));
          SDL_BlitScaled(g, nullptr, canvas, &dst);
        } else {
          SDL_BlitSurface(g, nullptr, canvas, &dst);
        }
        SDL_FreeSurface(g);
      }
      fx += seg_w[li][si] * squeeze;
    }
  }
  Tex t;
  t.w = w;
  t.h = h;
  t.tex = SDL_CreateTextureFromSurface(r_, canvas);
  SDL_FreeSurface(canvas);
  if (!t.tex) return nullptr;
  SDL_SetTextureBlendMode(t.tex, SDL_BLENDMODE_BLEND);
  t.last_draw = draw_serial_;
  ++stats.labels_rendered;
  // The key must be at the front of the list before the entry takes begin(), so that the iterator
  // names this label's own node.
  label_lru_.push_front(key);
  auto& entry = labels_[key];
  entry.t = t;
  entry.lru = label_lru_.begin();
  label_bytes_ += t.bytes();
  return &entry.t;
}

void SdlRenderer::DrawLabel(const DrawItem& d) {
  const Tex* t = LabelTexture(d);
  if (!t || !t->tex) return;
  const float bw = d.size.x * scale_, bh = d.size.y * scale_;
  const float left = d.center.x * scale_ - bw / 2, top = d.center.y * scale_ - bh / 2;
  const int px = static_cast<int>(std::lround(d.font_size * scale_));
  // Short boxes (buttons, captions) centre their text; tall ones (the message) start at the top.
  float y = top;
  // With 22 pixel text the limit is 70.4: a box 60 high centres its text, one 80 high starts it at
  // the top.
  if (bh < px * 3.2f) y = top + (bh - t->h) / 2;
  float x = left;
  // A label without a box width has a canvas as wide as its text, so the alignment is applied here
  // to the whole canvas. One with a box had its lines aligned when the canvas was made.
  if (t->w > bw)
    x = d.alignment == 1 ? left + (bw - t->w) / 2 : d.alignment == 2 ? left + bw - t->w : left;
  SDL_SetTextureAlphaMod(t->tex, Byte(d.color.a));
  SDL_Rect dst{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), t->w, t->h};
  SDL_RenderCopy(r_, t->tex, nullptr, &dst);
}

void SdlRenderer::Draw(const std::vector<DrawItem>& items) {
  // Raised before anything is looked up: a last_draw equal to this value means "used in this
  // frame", and the trimming at the end keeps such entries.
  ++draw_serial_;
  stats.pictures_stretched = 0;
  // The target stays selected when Draw returns. DrawDebug, ReadPixels and Present each select
  // what they need.
  SDL_SetRenderTarget(r_, target_);
  // Start at the last opaque sprite that covers the whole screen (a closed cover, a backdrop):
  // nothing under it shows, so nothing under it is rasterised or drawn, nor the target cleared.
  size_t first = 0;
  bool covered = false;
  std::vector<DrawItem> covers;
  // Half a reference pixel of slack at each edge lets a cover count even if its borders are
  // slightly off.
  for (const DrawItem& d : items)
    if (d.kind == DrawItem::Sprite && !d.material && !d.clipped && d.color.a >= 0.999f &&
        std::abs(d.rotation) <= 0.01f && d.center.x - d.size.x / 2 <= 0.5f &&
        d.center.y - d.size.y / 2 <= 0.5f && d.center.x + d.size.x / 2 >= ref_.x - 0.5f &&
        d.center.y + d.size.y / 2 >= ref_.y - 0.5f)
      covers.push_back(d);
  // The last cover usually is the one that counts: it is rendered first.
  if (!covers.empty()) Prepare({covers.back()}, 0);
  // Goes from the top item down and stops at the first cover that proves opaque. Only its pixels
  // can tell, so the texture has to be fetched here. The decrement inside the test lets the
  // unsigned index reach 0 without wrapping.
  for (size_t i = items.size(); i-- > 0;) {
    const DrawItem& d = items[i];
    if (d.kind != DrawItem::Sprite || d.material || d.clipped || d.color.a < 0.999f ||
        std::abs(d.rotation) > 0.01f)
      continue;
    if (d.center.x - d.size.x / 2 > 0.5f || d.center.y - d.size.y / 2 > 0.5f ||
        d.center.x + d.size.x / 2 < ref_.x - 0.5f || d.center.y + d.size.y / 2 < ref_.y - 0.5f)
      continue;
    const Tex* t =
        PictureTexture(std::string(d.name), static_cast<int>(std::lround(d.size.x * scale_)),
                       static_cast<int>(std::lround(d.size.y * scale_)));
    if (t->opaque) {
      first = i;
      covered = true;
      break;
    }
  }
  if (!covered) {
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
    SDL_RenderClear(r_);
  }
  Prepare(items, first);
  // Items under a scroll view draw inside its rectangle only.
  bool clipping = false;
  SDL_Rect clip_now{};
  auto clip_to = [&](const DrawItem& d) {
    if (!d.clipped) {
      if (clipping) SDL_RenderSetClipRect(r_, nullptr);
      clipping = false;
      return;
    }
    // Floor and ceiling widen the rectangle to whole pixels, so that a partly covered edge pixel
    // is still drawn: 10.4 to 20.2 becomes x 10 with width 11.
    const int x0 = static_cast<int>(std::floor(d.clip_min.x * scale_));
    const int y0 = static_cast<int>(std::floor(d.clip_min.y * scale_));
    const SDL_Rect rc{x0, y0, static_cast<int>(std::ceil(d.clip_max.x * scale_)) - x0,
                      static_cast<int>(std::ceil(d.clip_max.y * scale_)) - y0};
    if (clipping && rc.x == clip_now.x && rc.y == clip_now.y && rc.w == clip_now.w &&
        rc.h == clip_now.h)
      return;
    SDL_RenderSetClipRect(r_, &rc);
    clipping = true;
    clip_now = rc;
  };
  for (size_t i = first; i < items.size(); ++i) {
    const DrawItem& d = items[i];
    if (d.color.a <= 0.002f) continue;
    clip_to(d);
    if (d.kind == DrawItem::Label) {
      DrawLabel(d);
      continue;
    }
    if (d.kind == DrawItem::Image) {
      DrawImage(d);
      continue;
    }
    const float w = d.size.x * scale_, h = d.size.y * scale_;
    if (d.kind == DrawItem::Fill) {
      const SDL_FRect rc{d.center.x * scale_ - w / 2, d.center.y * scale_ - h / 2, w, h};
      SDL_SetRenderDrawBlendMode(r_,
                                 d.color.a >= 0.999f ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
      SDL_SetRenderDrawColor(r_, Byte(d.color.r), Byte(d.color.g), Byte(d.color.b),
                             Byte(d.color.a));
      SDL_RenderFillRectF(r_, &rc);
      continue;
    }
    SDL_Rect dst{static_cast<int>(std::lround(d.center.x * scale_ - w / 2)),
                 static_cast<int>(std::lround(d.center.y * scale_ - h / 2)),
                 static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h))};
    if (dst.w <= 0 || dst.h <= 0) continue;
    // Off the target (a location parked aside): not drawn, so not rasterised or kept either.
    const float reach = std::abs(d.rotation) > 0.01f ? std::hypot(w, h) / 2 : 0;
    const float cx = d.center.x * scale_, cy = d.center.y * scale_;
    if (std::max(cx + w / 2, cx + reach) < 0 || std::min(cx - w / 2, cx - reach) > tw_ ||
        std::max(cy + h / 2, cy + reach) < 0 || std::min(cy - h / 2, cy - reach) > th_)
      continue;
    bool stretched = false;
    // Can be dereferenced because PictureTexture falls back to a placeholder entry when there is
    // no picture to draw.
    Tex& t = *PictureTexture(std::string(d.name), dst.w, dst.h, &stretched);
    if (stretched) ++stats.pictures_stretched;
    // Tested before the solid case, since a solid picture needs its hole too and DrawIris can draw
    // it without a texture.
    if (d.HasMaterial("iris")) {
      DrawIris(d, dst, t);
      continue;
    }
    if (t.solid && std::abs(d.rotation) <= 0.01f) {
      // SDL's blended rectangle fill is several times faster than a blended, tinted copy.
      const uint32_t c = t.solid_argb;
      // The picture's alpha times the item's: 128 at an item alpha of 0.5 gives 64.
      const Uint8 a = Byte((c >> 24) / 255.f * d.color.a);
      if (a == 0) continue;
      SDL_SetRenderDrawBlendMode(r_, a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
      SDL_SetRenderDrawColor(r_, Byte(((c >> 16) & 255) / 255.f * d.color.r),
                             Byte(((c >> 8) & 255) / 255.f * d.color.g),
                             Byte((c & 255) / 255.f * d.color.b), a);
      SDL_RenderFillRect(r_, &dst);
      continue;
    }
    if (t.solid) {  // rotated: it needs a texture after all
      std::vector<uint32_t> px(size_t(t.w) * t.h, t.solid_argb);
      const uint64_t last = t.last_draw;
      // t refers to the cache entry itself, so later draws find the texture there as well.
      // MakeTexture does not set the draw stamp; without restoring it the entry would not count as
      // used in this frame.
      t = MakeTexture(px, t.w, t.h, t.opaque);
      t.last_draw = last;
      picture_bytes_ += t.bytes();
    }
    if (!t.tex) continue;
    // A texture one pixel off is accepted as a match, so the rectangle takes over its size: a
    // sprite 101 wide with a texture of 100 is drawn 100 wide, without the blur of scaling.
    if (std::abs(dst.w - t.w) <= 1 && std::abs(dst.h - t.h) <= 1) dst.w = t.w, dst.h = t.h;
    // Tint, alpha and blend mode are kept in the texture, which several sprites may share, so they
    // are set again before each copy.
    SDL_SetTextureColorMod(t.tex, Byte(d.color.r), Byte(d.color.g), Byte(d.color.b));
    SDL_SetTextureAlphaMod(t.tex, Byte(d.color.a));
    SDL_SetTextureBlendMode(
        t.tex, t.opaque && d.color.a >= 0.999f ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    if (std::abs(d.rotation) > 0.01f)
      SDL_RenderCopyEx(r_, t.tex, nullptr, &dst, -d.rotation, nullptr, SDL_FLIP_NONE);
    else
      SDL_RenderCopy(r_, t.tex, nullptr, &dst);
    // The name is written over a placeholder, in a box at least 120 wide so that it can be read on
    // small sprites too.
    if (unknown_.count(std::string(d.name))) {
      DrawItem cap;
      cap.kind = DrawItem::Label;
      cap.name = d.name;
      cap.center = d.center;
      cap.size = {std::max(d.size.x, 120.f), 40};
      cap.color = Color::White();
      cap.alignment = 1;
      cap.font_size = 22;
      DrawLabel(cap);
    }
  }
  if (clipping) SDL_RenderSetClipRect(r_, nullptr);
  // Pixels made ahead but not used in this frame are dropped here, as they count towards no cache
  // limit.
  prepared_.clear();
  SDL_RenderFlush(r_);  // SDL queues the copies; draw them now, so Draw's time is the drawing
  // The textures of images not drawn for a while (a video left behind) go.
  std::erase_if(images_, [&](auto& kv) {
    if (kv.second.last_draw + kImageStaleDraws >= draw_serial_) return false;
    SDL_DestroyTexture(kv.second.tex);
    return true;
  });
  // Over the byte limit the trim runs at once. Otherwise every 64th draw is enough to find stale
  // pictures and saves sorting the cache each frame.
  if (picture_bytes_ > limits_.picture_bytes || draw_serial_ % 64 == 0) TrimPictures();
  // Dropping sizes not asked for in this draw loses no count, because Settled would start them
  // anew in the next draw anyway.
  if (wants_.size() > 4 * pictures_.size() + 64)  // sizes a tween passed through
    std::erase_if(wants_, [&](const auto& kv) { return kv.second.last < draw_serial_; });
  TrimLabels();
  stats.picture_bytes = picture_bytes_;
  stats.label_bytes = label_bytes_;
  stats.pictures_cached = pictures_.size();
  stats.labels_cached = labels_.size();
}

// Paints the sprite with a round hole around its centre. The hole is left undrawn, so what lies
// below shows through it. A _Range of 0 leaves no hole, 1 opens it to the corners, and an item
// without the value is not painted at all.
void SdlRenderer::DrawIris(const DrawItem& d, const SDL_Rect& dst, const Tex& t) {
  const float hw = dst.w / 2.f, hh = dst.h / 2.f;
  const float cx = dst.x + hw, cy = dst.y + hh;
  const float reach = std::hypot(hw, hh);
  // A 300x400 sprite has a reach of 250, so a _Range of 0.5 makes a hole of radius 125.
  const float radius = std::clamp(d.Float("_Range", 1.f), 0.f, 1.f) * reach;
  if (radius >= reach - 0.5f) return;  // the hole takes the whole sprite
  // The ring between the circle and the sprite's edge, as quads between rays from the centre.
  // The corners are rays of their own, so that every quad's outer side lies along one edge.
  constexpr int kSegments = 96;
  constexpr float kPi = 3.14159265f;
  std::vector<float> angles;
  angles.reserve(kSegments + 4);
  for (int i = 0; i < kSegments; ++i) angles.push_back(2 * kPi * i / kSegments);
  // atan2 gives negative angles for half of the corners, while the rays run from 0 to 2 pi.
  // Without the added turn the sort would put those corners in the wrong place and the quads would
  // cross.
  for (float corner :
       {std::atan2(hh, hw), std::atan2(hh, -hw), std::atan2(-hh, -hw), std::atan2(-hh, hw)})
    angles.push_back(corner < 0 ? corner + 2 * kPi : corner);
  std::sort(angles.begin(), angles.end());
  // A textured sprite starts from white, so that its vertices carry the tint alone. A solid one
  // has no texture and brings its own colour.
  uint32_t argb = t.solid ? t.solid_argb : 0xFFFFFFFFu;
  const SDL_Color col{
      Byte(((argb >> 16) & 255) / 255.f * d.color.r), Byte(((argb >> 8) & 255) / 255.f * d.color.g),
      Byte((argb & 255) / 255.f * d.color.b), Byte((argb >> 24) / 255.f * d.color.a)};
  auto vertex = [&](float x, float y) {
    SDL_Vertex v;
    v.position = {x, y};
    v.color = col;
    v.tex_coord = {(x - dst.x) / std::max(1, dst.w), (y - dst.y) / std::max(1, dst.h)};
    return v;
  };
  std::vector<SDL_Vertex> inner, outer;
  for (float a : angles) {
    const float dx = std::cos(a), dy = std::sin(a);
    // The distances along the ray to the vertical and to the horizontal side; the shorter one is
    // where it leaves the rectangle. A ray parallel to a side does not meet it and gets 1e9
    // instead of a division by zero.
    const float tx = std::abs(dx) > 1e-6f ? hw / std::abs(dx) : 1e9f;
    const float ty = std::abs(dy) > 1e-6f ? hh / std::abs(dy) : 1e9f;
    const float edge = std::min(tx, ty);
    // Where the circle reaches past the sprite's edge, the inner point falls on the outer one and
    // the quad there has no area.
    const float in = std::min(radius, edge);
    outer.push_back(vertex(cx + dx * edge, cy + dy * edge));
    inner.push_back(vertex(cx + dx * in, cy + dy * in));
  }
  std::vector<SDL_Vertex> tris;
  tris.reserve(angles.size() * 6);
  for (size_t i = 0; i < angles.size(); ++i) {
    // The remainder joins the last ray to the first, which closes the ring. Each quad is two
    // triangles.
    const size_t j = (i + 1) % angles.size();
    tris.insert(tris.end(), {inner[i], outer[i], outer[j], inner[i], outer[j], inner[j]});
  }
  SDL_Texture* tex = t.solid ? nullptr : t.tex;
  if (tex) {
    // The tint is in the vertex colours already, so the texture's own modulation is set to
    // neutral.
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  }
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
  SDL_RenderGeometry(r_, tex, tris.data(), static_cast<int>(tris.size()), nullptr, 0);
}

// Frees whatever the latest Draw did not use, even when the caches are within their limits. The
// textures in images_ are not touched.
void SdlRenderer::ReleaseUnused() {
  for (auto it = pictures_.begin(); it != pictures_.end();) {
    if (it->second.last_draw >= draw_serial_) {
      ++it;
      continue;
    }
    picture_bytes_ -= it->second.bytes();
    if (it->second.tex) SDL_DestroyTexture(it->second.tex);
    // erase gives the next entry, since the iterator to the removed one may no longer be used.
    it = pictures_.erase(it);
    ++stats.pictures_evicted;
  }
  for (auto it = label_lru_.begin(); it != label_lru_.end();) {
    auto found = labels_.find(*it);
    if (found->second.t.last_draw >= draw_serial_) {
      ++it;
      continue;
    }
    label_bytes_ -= found->second.t.bytes();
    if (found->second.t.tex) SDL_DestroyTexture(found->second.t.tex);
    labels_.erase(found);
    it = label_lru_.erase(it);
  }
  // Every size has to settle anew after this; until then the nearest cached texture is stretched.
  wants_.clear();
  stats.picture_bytes = picture_bytes_;
  stats.label_bytes = label_bytes_;
  stats.pictures_cached = pictures_.size();
  stats.labels_cached = labels_.size();
}

void SdlRenderer::DrawDebug(const std::vector<DebugBox>& boxes, const std::string& corner) {
  // Draws on top of the finished frame in the target, so it belongs between Draw and Present, and
  // a screenshot taken afterwards shows the boxes too.
  SDL_SetRenderTarget(r_, target_);
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
  for (const DebugBox& b : boxes) {
    SDL_SetRenderDrawColor(r_, Byte(b.color.r), Byte(b.color.g), Byte(b.color.b), Byte(b.color.a));
    SDL_Rect rc{static_cast<int>(b.x * scale_), static_cast<int>(b.y * scale_),
                static_cast<int>(b.w * scale_), static_cast<int>(b.h * scale_)};
    SDL_RenderDrawRect(r_, &rc);
    if (!b.label.empty()) {
      DrawItem d;
      d.kind = DrawItem::Label;
      d.name = b.label;
      d.center = {b.x + b.w / 2, b.y + 14};
      d.size = {std::max(b.w, 200.f), 28};
      d.color = b.color;
      d.alignment = 1;
      d.font_size = 20;
      // Debug texts share the label cache with the game's. They are added after Draw has trimmed
      // it, so they are weighed against the limits only at the next Draw.
      DrawLabel(d);
    }
  }
  if (!corner.empty()) {
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 170);
    SDL_Rect bg{0, 0, tw_, static_cast<int>(52 * scale_)};
    SDL_RenderFillRect(r_, &bg);
    DrawItem d;
    d.kind = DrawItem::Label;
    d.name = corner;
    d.center = {ref_.x / 2, 26};
    d.size = {ref_.x - 20, 52};
    d.color = Color{1, 1, 0.4f, 1};
    d.font_size = 30;
    DrawLabel(d);
  }
}

void SdlRenderer::Present(int x, int y, int w, int h) {
  SDL_SetRenderTarget(r_, nullptr);
  int ow = 0, oh = 0;
  // The picture leaves bars if it starts away from the corner or is smaller than the output. Only
  // then is the window cleared, since the copy below covers the rest.
  SDL_GetRendererOutputSize(r_, &ow, &oh);
  if (x > 0 || y > 0 || w < ow || h < oh) {  // bars to paint
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
    SDL_RenderClear(r_);
  }
  SDL_Rect dst{x, y, w, h};
  SDL_SetTextureBlendMode(target_, SDL_BLENDMODE_NONE);
  SDL_RenderCopy(r_, target_, nullptr, &dst);
  SDL_RenderPresent(r_);
}

bool SdlRenderer::ReadPixels(std::vector<uint32_t>* argb, int* w, int* h) {
  // Reads the target and not the window, so the result has the render size, has no bars and does
  // not depend on Present.
  SDL_SetRenderTarget(r_, target_);
  argb->assign(size_t(tw_) * th_, 0);
  const int rc = SDL_RenderReadPixels(r_, nullptr, SDL_PIXELFORMAT_ARGB8888, argb->data(), tw_ * 4);
  *w = tw_;
  *h = th_;
  for (uint32_t& p : *argb) p |= 0xFF000000u;  // the frame is opaque
  return rc == 0;
}

bool SdlRenderer::SaveScreenshot(const std::filesystem::path& file, std::string* error) {
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  if (!ReadPixels(&px, &w, &h)) {
    *error = fmt::format("cannot read the frame back: {}", SDL_GetError());
    return false;
  }
  return WritePng(file, px, w, h, error);
}

bool WritePng(const std::filesystem::path& file, const std::vector<uint32_t>& argb, int w, int h,
              std::string* error) {
  std::error_code ec;
  // A folder that cannot be made is not reported here; opening the file then fails and gives the
  // error.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  FILE* f = std::fopen(file.string().c_str(), "wb");
  if (!f) {
    *error = fmt::format("cannot write {}", file.string());
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    *error = fmt::format("PNG encoding of {} failed", file.string());
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 6);
  png_write_info(png, info);
  std::vector<uint8_t> row(size_t(w) * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // The pixel is a word with alpha on top, while the PNG row wants bytes in the order R, G, B,
      // A: 0xFF102030 is stored as 10 20 30 FF.
      const uint32_t p = argb[size_t(y) * w + x];
      row[x * 4 + 0] = (p >> 16) & 255;
      row[x * 4 + 1] = (p >> 8) & 255;
      row[x * 4 + 2] = p & 255;
      row[x * 4 + 3] = p >> 24;
    }
    png_write_row(png, row.data());
  }
  // Writes the end of the PNG stream, so it has to come before the file is closed.
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  return true;
}

}  // namespace qm
