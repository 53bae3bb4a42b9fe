/*
 * Fetches a page and its pictures, lays the page out with litehtml, turns the result into draw
 * items and feeds pointer presses back as scrolling or link taps. Load starts a page; Update, run
 * by Frame, polls the requests and moves the view from Page through Pictures to Done. Paints are
 * kept in page pixels, and Rebuild maps them to reference pixels whenever the scroll or rectangle
 * changes. Event handlers may start another load or destroy the view, so Load and Update hold the
 * shared alive flag across a raise.
 */
#include "backends/litehtml/litehtml_webviews.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "backends/litehtml/page_address.h"
#include "engine/debug.h"

namespace qm {
namespace {

constexpr float kDragSlop = 16;                // reference pixels a press moves before it scrolls
constexpr uint64_t kImageIdBase = 1ull << 62;  // image ids apart from the video players'

// Checks the shape only: the lead byte's high bits give the length (0xE2 >> 4 is 14, so three
// bytes) and each following byte must be 10xxxxxx.
bool ValidUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // createFromUTF8 takes a C string, so a zero byte would end the page early.
    if (c == 0) return false;
    const size_t len = c < 0x80         ? 1
                       : (c >> 5) == 6  ? 2
                       : (c >> 4) == 14 ? 3
                       : (c >> 3) == 30 ? 4
                                        : 0;
    // Also refuses a character cut off at the end of the text, which keeps s[i + k] below within
    // bounds.
    if (len == 0 || i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

// Elements that close themselves or are closed by the next of their kind: left out of the nesting
// count of the raw text.
bool OpensNoNesting(std::string_view tag) {
  // Names are compared in lower case; ScanTags lowers them before asking.
  static constexpr std::string_view kTags[] = {
      "area", "base", "br",    "col",    "embed", "hr",     "img",     "input",
      "link", "meta", "param", "source", "track", "wbr",    "p",       "li",
      "dt",   "dd",   "tr",    "td",     "th",    "option", "!doctype"};
  return std::find(std::begin(kTags), std::end(kTags), tag) != std::end(kTags);
}

// The deepest nesting of start tags in the raw page, and how many there are: checked before
// parsing, so a page built to nest without end never reaches the parser.
void ScanTags(const std::string& html, int* depth, size_t* tags) {
  *depth = 0;
  *tags = 0;
  // The depth at the current place, while *depth keeps its peak: <div><b></b><i></i></div> takes d
  // through 1, 2, 1, 2, 1, 0 and gives depth 2 with 3 tags.
  int d = 0;
  for (size_t i = html.find('<'); i != std::string::npos; i = html.find('<', i + 1)) {
    if (html.compare(i, 4, "<!--") == 0) {
      i = html.find("-->", i + 4);
      if (i == std::string::npos) break;
      continue;
    }
    const bool end = i + 1 < html.size() && html[i + 1] == '/';
    size_t j = i + (end ? 2 : 1);
    std::string name;
    while (j < html.size() && (std::isalnum(static_cast<unsigned char>(html[j])) || html[j] == '!'))
      name += static_cast<char>(std::tolower(static_cast<unsigned char>(html[j++])));
    // A bare "<", as in "a < b", starts no tag.
    if (name.empty()) continue;
    const size_t close = html.find('>', j);
    const bool self_closing = close != std::string::npos && close > 0 && html[close - 1] == '/';
    if (end) {
      // Held at zero, so stray end tags cannot hide the nesting that comes after them.
      if (!OpensNoNesting(name)) d = std::max(0, d - 1);
      continue;
    }
    ++*tags;
    if (OpensNoNesting(name) || self_closing) continue;
    *depth = std::max(*depth, ++d);
    if (name == "script" || name == "style") {  // their text is no markup
      const size_t stop = html.find("</" + name, j);
      if (stop == std::string::npos) break;
      // One before the end tag, since the loop searches from i + 1: the end tag is then read as
      // usual and lowers d again.
      i = stop - 1;
    }
  }
}

// A leaf counts 1. The limit falls by one per level and the walk stops below zero, so the
// recursion is bounded even in a very deep tree: with limit 65 the result is at most 67. A result
// over the limit means "too deep", not the exact depth.
int TreeDepth(const litehtml::element& e, int limit) {
  int deepest = 0;
  for (size_t i = 0; i < e.get_children_count() && deepest <= limit; ++i)
    deepest = std::max(deepest, TreeDepth(*e.get_child(static_cast<int>(i)), limit - 1));
  return deepest + 1;
}

}  // namespace

// --- the views ---

LitehtmlWebViews::LitehtmlWebViews(Http* http, Host* host, WebViewLimits limits)
    : http_(http), host_(host), limits_(limits) {}

// The views are owned by whoever created them and must go before this object, since a view's
// destructor still writes to views_.
LitehtmlWebViews::~LitehtmlWebViews() = default;

std::unique_ptr<WebView> LitehtmlWebViews::Create() {
  return CreateView();
}

std::unique_ptr<LitehtmlWebView> LitehtmlWebViews::CreateView() {
  // Plain new, because the constructor is private and make_unique could not reach it. Ids are not
  // reused, which keeps the image ids of different views apart.
  auto v = std::unique_ptr<LitehtmlWebView>(new LitehtmlWebView(*this, next_id_++));
  views_.push_back(v.get());
  return v;
}

// True only in the frame in which a press lands on a view, though a view goes on following the
// pointer while it is held.
bool LitehtmlWebViews::Frame(const WebPointer& pointer) {
  // The count is taken first and the list walked by index: a handler run by Update may create a
  // view, which can move the list's storage. The new view gets its first Update next frame.
  const size_t n = views_.size();
  for (size_t i = 0; i < n; ++i)
    if (views_[i]) views_[i]->Update();
  bool took = false;
  // The front view (made last) gets the press first.
  for (size_t i = views_.size(); i-- > 0;)
    if (views_[i] && views_[i]->Follow(pointer)) {
      took = true;
      break;
    }
  // Destroyed views leave a null in the list and are taken out only here, after both loops.
  std::erase(views_, nullptr);
  return took && pointer.down_this_frame;
}

// Later views come last and so lie on top, matching the order in which Frame offers the press. The
// copied items still point at pixels the view owns, so they hold only until that view rebuilds its
// items or is destroyed.
void LitehtmlWebViews::AppendDrawItems(std::vector<DrawItem>& out) const {
  for (const LitehtmlWebView* v : views_)
    if (v && v->Shown()) out.insert(out.end(), v->items().begin(), v->items().end());
}

const WebView* LitehtmlWebViews::FrontView() const {
  for (size_t i = views_.size(); i-- > 0;)
    if (views_[i] && views_[i]->Shown()) return views_[i];
  return nullptr;
}

// --- one view ---

LitehtmlWebView::LitehtmlWebView(LitehtmlWebViews& owner, uint64_t id) : owner_(owner), id_(id) {
  context_.load_master_stylesheet(DefaultPageStyles());
}

LitehtmlWebView::~LitehtmlWebView() {
  *alive_ = false;
  AbortAll();
  // Set to null instead of erased, because this can run inside Frame's loop over the same list.
  std::replace(owner_.views_.begin(), owner_.views_.end(), this,
               static_cast<LitehtmlWebView*>(nullptr));
  // A litehtml document gives its fonts back through its container, so it goes while container_
  // still lives.
  doc_.reset();
}

// Only a new width lays a finished page out again. A page still loading takes the rectangle in
// PageArrived and Finish.
void LitehtmlWebView::Attach(const ScreenRect& rect) {
  const bool width_changed = rect.width != rect_.width;
  rect_ = rect;
  if (doc_ && stage_ == Stage::Done && width_changed) {
    const float s = owner_.page_scale;
    container_->SetViewport(static_cast<int>(rect_.width / s), static_cast<int>(rect_.height / s));
    doc_->render(static_cast<int>(rect_.width / s));
    paints_ = container_->Paint(*doc_);
  }
  // Needed even when the rectangle only moved: it clamps the scroll to the new size and rebuilds
  // the items at the new place.
  ScrollTo(scroll_);
}

void LitehtmlWebView::Show(float) {
  shown_ = true;
}

// Raises nothing and leaves stage_ as it is; the caller sets the next stage.
void LitehtmlWebView::AbortAll() {
  if (page_request_) page_request_->Abort();
  page_request_.reset();
  for (Picture& p : pictures_)
    if (p.request) p.request->Abort();
  pictures_.clear();
}

// Can raise page_error before it returns, for an address that is not https or when there is no
// network client.
void LitehtmlWebView::Load(const std::string& url) {
  AbortAll();
  url_ = url;
  stage_ = Stage::Page;
  scroll_ = 0;
  Rebuild();  // the last page goes at once; the canvas stays until the new one is laid out
  // A copy of the shared flag outlives the view, so it can still be read if the page_started
  // handler destroys it. The test below reads it before url_ for that reason.
  auto alive = alive_;
  page_started.Raise(url);
  if (!*alive || url_ != url) return;  // the handler went on elsewhere
  if (!IsHttpsAddress(url)) {
    Debug::LogWarningFormat("web view: not loaded, only https addresses are ({} address)",
                            AddressScheme(url).empty() ? "relative" : AddressScheme(url));
    Fail(kWebErrorUnsupported, "only https addresses are loaded");
    return;
  }
  if (!owner_.http_) {
    Fail(kWebErrorConnect, "no network client");
    return;
  }
  HttpOptions o;
  o.timeout_seconds = owner_.limits_.timeout_seconds;
  Debug::LogFormat("web view: loading {}", url);
  // Only starts the request; Update polls it on later frames.
  page_request_ = owner_.http_->Get(url, o);
}

void LitehtmlWebView::StopLoading() {
  // In this stage the page is already parsed, so Finish can lay it out without the remaining
  // pictures.
  if (stage_ == Stage::Pictures) {
    AbortAll();
    Finish();
    return;
  }
  if (stage_ == Stage::Page) {
    AbortAll();
    stage_ = Stage::Idle;
  }
}

// The stage is set before the raise so that a handler may call Load at once. The raise comes last
// because the handler may destroy the view; callers must not touch members afterwards without
// checking the alive flag.
void LitehtmlWebView::Fail(int code, const std::string& message) {
  AbortAll();
  stage_ = Stage::Idle;
  Debug::LogFormat("web view: page error {} for {}: {}", code, url_, message);
  page_error.Raise(code, message);
}

// Gives the reason a page is refused, or an empty text when it may be parsed. The size is tested
// first, which bounds the work of the scans after it. A page exactly at a limit passes.
std::string LitehtmlWebView::Refusal(const std::string& body) const {
  const WebViewLimits& lim = owner_.limits_;
  if (body.size() > lim.max_page_bytes)
    return fmt::format("the page has {} bytes, more than the {} a page may have", body.size(),
                       lim.max_page_bytes);
  if (body.empty()) return "the page is empty";
  if (!ValidUtf8(body)) return "the page is not UTF-8 text";
  int depth = 0;
  size_t tags = 0;
  ScanTags(body, &depth, &tags);
  if (tags == 0) return "the page has no HTML elements";
  if (depth > lim.max_depth)
    return fmt::format("the page nests elements {} deep, more than {}", depth, lim.max_depth);
  if (tags > lim.max_elements)
    return fmt::format("the page has {} elements, more than {}", tags, lim.max_elements);
  return {};
}

void LitehtmlWebView::Update() {
  auto alive = alive_;
  if (stage_ == Stage::Page && page_request_) {
    HttpRequest& r = *page_request_;
    if (!r.Done()) {
      // Refused while it arrives, before the rest of it is fetched.
      if (r.Body().size() > owner_.limits_.max_page_bytes)
        Fail(kWebErrorRefused, Refusal(r.Body()));
      return;
    }
    if (r.Failed()) {
      Fail(kWebErrorConnect, fmt::format("no answer: {}", r.Error()));
      return;
    }
    const long code = r.ResponseCode();
    if (code < 200 || code >= 300) {
      Fail(static_cast<int>(code), fmt::format("the server answered HTTP {}", code));
      return;
    }
    // Kept apart from status_, which goes on reporting the last finished page until Finish.
    pending_status_ = static_cast<int>(code);
    PageArrived();
    // PageArrived may have failed the page, and a page_error handler may have destroyed the view.
    if (!*alive) return;
  }
  // Not an else: a page without pictures to fetch finishes in the same call that parsed it.
  if (stage_ == Stage::Pictures) {
    bool waiting = false;
    for (Picture& p : pictures_) {
      // Already dealt with in an earlier frame.
      if (!p.request) continue;
      HttpRequest& r = *p.request;
      // A picture that grows past the limit while arriving falls through and is dropped without
      // waiting for the rest. A failed picture leaves a gap but does not fail the page.
      if (!r.Done() && r.Body().size() <= owner_.limits_.max_image_bytes) {
        waiting = true;
        continue;
      }
      std::string why;
      if (!r.Done())
        why = fmt::format("more than {} bytes", owner_.limits_.max_image_bytes);
      else if (r.Failed())
        why = fmt::format("no answer: {}", r.Error());
      else if (r.ResponseCode() != 200)
        why = fmt::format("HTTP {}", r.ResponseCode());
      if (why.empty()) {
        PageImage img;
        if (DecodePageImage(r.Body(), owner_.page_scale, owner_.limits_.image, &img, &why))
          images_[p.address] = std::move(img);
      }
      if (!why.empty())
        Debug::LogWarningFormat("web view: picture {} left out: {}", p.address, why);
      r.Abort();
      p.request.reset();
    }
    // Last, because the page_finished handler may destroy the view.
    if (!waiting) Finish();
  }
}

void LitehtmlWebView::PageArrived() {
  // Copied, since the request that holds the body is released on the next line.
  const std::string body = page_request_->Body();
  page_request_.reset();
  if (std::string why = Refusal(body); !why.empty()) {
    Fail(kWebErrorRefused, why);
    return;
  }
  // The old document must go before container_ is replaced, as it still calls its container while
  // being destroyed.
  doc_.reset();
  images_.clear();
  container_ = std::make_unique<PageContainer>(owner_.measure_);
  container_->SetPage(url_);
  // The container keeps the map's address, so pictures added later by Update are seen without
  // setting it again.
  container_->SetImages(&images_);
  // Only notes the address. litehtml is still inside the click at this point, so Tap follows the
  // link afterwards.
  container_->on_link = [this](const std::string& address) { pending_link_ = address; };
  const float s = owner_.page_scale;
  container_->SetViewport(static_cast<int>(rect_.width / s), static_cast<int>(rect_.height / s));
  doc_ = litehtml::document::createFromUTF8(body.c_str(), container_.get(), &context_);
  if (!doc_ || !doc_->root()) {
    Fail(kWebErrorRefused, "the page does not parse as HTML");
    return;
  }
  // Measured again on the parsed tree, because the raw scan leaves elements such as p and li out
  // of its nesting count.
  if (TreeDepth(*doc_->root(), owner_.limits_.max_depth + 1) > owner_.limits_.max_depth) {
    doc_.reset();
    Fail(kWebErrorRefused,
         fmt::format("the page nests elements more than {} deep", owner_.limits_.max_depth));
    return;
  }
  doc_->render(static_cast<int>(rect_.width / s));
  std::vector<std::string> wanted = container_->TakeImageRequests();
  // Counts each distinct address, including those that are not https and are skipped below.
  if (static_cast<int>(wanted.size()) > owner_.limits_.max_images) {
    const size_t n = wanted.size();
    doc_.reset();
    Fail(kWebErrorRefused,
         fmt::format("the page shows {} pictures, more than {}", n, owner_.limits_.max_images));
    return;
  }
  stage_ = Stage::Pictures;
  for (const std::string& address : wanted) {
    if (!IsHttpsAddress(address)) {
      Debug::LogWarningFormat("web view: picture not fetched, only https addresses are ({})",
                              AddressScheme(address).empty() ? "relative" : AddressScheme(address));
      continue;
    }
    HttpOptions o;
    o.timeout_seconds = owner_.limits_.timeout_seconds;
    pictures_.push_back({address, owner_.http_->Get(address, o)});
  }
}

// Needs a parsed document and its container. The page is laid out a second time because picture
// sizes were unknown, and so zero, when PageArrived did it.
void LitehtmlWebView::Finish() {
  pictures_.clear();
  stage_ = Stage::Done;
  const float s = owner_.page_scale;
  doc_->render(static_cast<int>(rect_.width / s));
  paints_ = container_->Paint(*doc_);
  scroll_ = 0;
  status_ = pending_status_;
  Rebuild();
  const std::string url = url_;  // a handler may let the view go
  Debug::LogFormat("web view: page {} finished ({}), {} pictures", url, status_, images_.size());
  page_finished.Raise(status_, url);
}

// Zero until the page is done, which makes ScrollTo hold the scroll at 0 while loading.
float LitehtmlWebView::page_height() const {
  return doc_ && stage_ == Stage::Done ? static_cast<float>(doc_->height()) : 0.f;
}

void LitehtmlWebView::ScrollTo(float page_y) {
  // A view 1000 reference pixels high shows 400 page pixels at scale 2.5, so a page 1000 high
  // scrolls to 600 at most. A page shorter than the view stays at 0.
  const float most = std::max(0.f, page_height() - rect_.height / owner_.page_scale);
  scroll_ = std::clamp(page_y, 0.f, most);
  Rebuild();
}

void LitehtmlWebView::Rebuild() {
  items_.clear();
  crops_.clear();
  // Image ids follow the order of the visible pictures, so after a scroll the same id can stand
  // for other pixels. The new serial marks that.
  ++serial_;
  if (rect_.width <= 0 || rect_.height <= 0) return;
  const float s = owner_.page_scale;
  const float vx0 = rect_.x, vy0 = rect_.y, vx1 = rect_.x + rect_.width,
              vy1 = rect_.y + rect_.height;
  // The page's canvas is white where the page paints nothing.
  DrawItem canvas;
  canvas.kind = DrawItem::Fill;
  canvas.center = {rect_.x + rect_.width / 2, rect_.y + rect_.height / 2};
  canvas.size = {rect_.width, rect_.height};
  canvas.color = Color::White();
  items_.push_back(canvas);
  if (stage_ != Stage::Done) return;
  size_t image_index = 0;
  crops_.reserve(paints_.size());
  for (const PagePaint& p : paints_) {
    // Page to reference pixels: with the view at y 200, scroll 40 and scale 2.5, a paint at page y
    // 100 lands at 200 + 60 * 2.5 = 350.
    const float x0 = vx0 + p.x * s, y0 = vy0 + (p.y - scroll_) * s;
    const float x1 = x0 + p.w * s, y1 = y0 + p.h * s;
    float cx0 = vx0, cy0 = vy0, cx1 = vx1, cy1 = vy1;
    // The paint's clip box is in page pixels and scrolls with it, so it is mapped the same way
    // before it narrows the view's box.
    if (p.clipped) {
      cx0 = std::max(cx0, vx0 + p.cx * s);
      cy0 = std::max(cy0, vy0 + (p.cy - scroll_) * s);
      cx1 = std::min(cx1, vx0 + (p.cx + p.cw) * s);
      cy1 = std::min(cy1, vy0 + (p.cy + p.ch - scroll_) * s);
    }
    const float ix0 = std::max(x0, cx0), iy0 = std::max(y0, cy0);
    const float ix1 = std::min(x1, cx1), iy1 = std::min(y1, cy1);
    // Nothing of it is visible. Here and in the cases below, continue leaves the paint out of the
    // list.
    if (ix1 <= ix0 || iy1 <= iy0) continue;
    DrawItem d;
    d.color = p.color;
    switch (p.kind) {
      case PagePaint::Fill:
        d.kind = DrawItem::Fill;
        d.center = {(ix0 + ix1) / 2, (iy0 + iy1) / 2};
        d.size = {ix1 - ix0, iy1 - iy0};
        break;
      case PagePaint::Text:
        // A line of text is drawn whole or not at all (a label cannot be cut).
        if (y0 < cy0 - 1 || y1 > cy1 + 1 || x1 < cx0 || x0 > cx1) continue;
        d.kind = DrawItem::Label;
        d.name = p.text;
        d.font_size = p.font_px * s;
        // A little wider than measured, so the renderer's own font never breaks the line.
        d.size = {(x1 - x0) * 1.25f + d.font_size, y1 - y0};
        // Centred on the widened size, so the left edge stays at x0: from x0 100, x1 180 and font
        // size 40 the width is 140 and the centre 170.
        d.center = {x0 + d.size.x / 2, (y0 + y1) / 2};
        break;
      case PagePaint::Image: {
        const auto it = images_.find(p.text);
        // A picture that was left out or failed to decode has no entry and draws nothing.
        if (it == images_.end()) continue;
        const PageImage& img = it->second;
        d.kind = DrawItem::Image;
        d.name = p.text;
        // Bit 62 sets the range, the view's id sits above bit 16 and the low 16 bits number the
        // visible pictures, so ids stay distinct below 65536 pictures in a view.
        d.image_id = kImageIdBase | (id_ << 16) | image_index++;
        d.center = {(ix0 + ix1) / 2, (iy0 + iy1) / 2};
        d.size = {ix1 - ix0, iy1 - iy0};
        // The part of the picture's pixels inside the visible rectangle.
        const float fx = img.pixels_w / (x1 - x0), fy = img.pixels_h / (y1 - y0);
        // The start is rounded down and the end up, so partly visible pixels are kept and the cut
        // is at least one pixel each way. A picture 200 pixels wide shown 400 wide and cut 100
        // from its left starts at pixel 50.
        const int px0 = std::clamp(static_cast<int>((ix0 - x0) * fx), 0, img.pixels_w - 1);
        const int py0 = std::clamp(static_cast<int>((iy0 - y0) * fy), 0, img.pixels_h - 1);
        const int px1 =
            std::clamp(static_cast<int>(std::ceil((ix1 - x0) * fx)), px0 + 1, img.pixels_w);
        const int py1 =
            std::clamp(static_cast<int>(std::ceil((iy1 - y0) * fy)), py0 + 1, img.pixels_h);
        // Wholly visible: the item points straight at the decoded pixels, with no copy.
        if (px0 == 0 && py0 == 0 && px1 == img.pixels_w && py1 == img.pixels_h) {
          d.pixels = img.rgba.data();
          d.pixels_w = img.pixels_w;
          d.pixels_h = img.pixels_h;
        } else {
          std::vector<uint8_t>& crop = crops_.emplace_back(size_t(px1 - px0) * (py1 - py0) * 4);
          // Row by row, as the source rows are as wide as the whole picture and the crop's rows
          // only as wide as the cut; four bytes a pixel.
          for (int y = py0; y < py1; ++y)
            std::memcpy(crop.data() + size_t(y - py0) * (px1 - px0) * 4,
                        img.rgba.data() + (size_t(y) * img.pixels_w + px0) * 4,
                        size_t(px1 - px0) * 4);
          d.pixels = crop.data();
          d.pixels_w = px1 - px0;
          d.pixels_h = py1 - py0;
        }
        d.image_serial = serial_;
        break;
      }
    }
    items_.push_back(d);
  }
}

// A view that took the press follows the pointer until it is released, even outside its rectangle.
bool LitehtmlWebView::Follow(const WebPointer& p) {
  if (!shown_) {
    // Hiding the view drops a press in progress, so it cannot scroll or tap once the view is shown
    // again.
    pressed_ = dragging_ = false;
    return false;
  }
  const bool inside = p.position.x >= rect_.x && p.position.x <= rect_.x + rect_.width &&
                      p.position.y >= rect_.y && p.position.y <= rect_.y + rect_.height;
  if (p.down_this_frame) {
    if (!inside) return false;
    pressed_ = true;
    dragging_ = false;
    press_at_ = p.position;
    press_scroll_ = scroll_;
    return true;
  }
  if (!pressed_) return false;
  const float dy = p.position.y - press_at_.y;
  if (p.held) {
    // Stays set once passed, so a drag that comes back to its start is not taken for a tap on
    // release.
    if (!dragging_ && std::fabs(dy) > kDragSlop) dragging_ = true;
    // Measured from the press, not from the last frame: 50 pixels upwards at scale 2.5 scroll the
    // page down by 20 from where the press began.
    if (dragging_) ScrollTo(press_scroll_ - dy / owner_.page_scale);
    return true;
  }
  pressed_ = false;
  if (p.up_this_frame && !dragging_ && inside) Tap(p.position);
  dragging_ = false;
  return true;
}

void LitehtmlWebView::Tap(Vec2 screen) {
  if (!doc_ || stage_ != Stage::Done) return;
  const float s = owner_.page_scale;
  const int x = static_cast<int>((screen.x - rect_.x) / s);
  // x and y are in the page, cx and cy in the visible area: a tap 250 reference pixels below the
  // view's top at scale 2.5 and scroll 300 gives y 400 and cy 100.
  const int y = static_cast<int>((screen.y - rect_.y) / s + scroll_);
  const int cx = static_cast<int>((screen.x - rect_.x) / s);
  const int cy = static_cast<int>((screen.y - rect_.y) / s);
  litehtml::position::vector redraw;
  pending_link_.clear();
  // The order of a real mouse: litehtml acts on the element it holds as hovered, and the click
  // comes with the release.
  doc_->on_mouse_over(x, y, cx, cy, redraw);
  doc_->on_lbutton_down(x, y, cx, cy, redraw);
  doc_->on_lbutton_up(x, y, cx, cy, redraw);
  // The link is followed once litehtml is done with the page (a load in the view replaces it).
  std::string link;
  // Moved to a local, because Load still reads its argument after raising page_started, when a
  // handler may have changed or destroyed the view.
  link.swap(pending_link_);
  if (!link.empty()) FollowLink(link);
}

// A link that is not https is only logged: no page_error is raised and the current page stays.
void LitehtmlWebView::FollowLink(const std::string& address) {
  if (!IsHttpsAddress(address)) {
    const std::string scheme = AddressScheme(address);
    Debug::LogWarningFormat("web view: link not followed, only https addresses are ({} address)",
                            scheme.empty() ? "relative" : scheme);
    return;
  }
  if (!open_links_externally) {
    Load(address);
    return;
  }
  if (owner_.host_)
    owner_.host_->OpenUrl(address);
  else
    Debug::LogWarning("web view: link not followed, nothing can open it");
}

}  // namespace qm
