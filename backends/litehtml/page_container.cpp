/*
 * Stands between litehtml and the view: it answers litehtml's questions about text, pictures and
 * the screen, and records what litehtml draws as paints in page pixels. Parsing and layout report
 * picture addresses, which the view takes, fetches and puts into the shared image map. Paint then
 * runs the document's draw, while set_clip and del_clip keep the stack of clip boxes that is
 * stamped on the paints. Requests, sizes and paints use the same resolved address as the picture's
 * key.
 */
#include "backends/litehtml/page_container.h"

#include <algorithm>
#include <cctype>

#include "backends/litehtml/page_address.h"
#include "engine/debug.h"

namespace qm {
namespace {

Color ToColor(const litehtml::web_color& c) {
  return {c.red / 255.f, c.green / 255.f, c.blue / 255.f, c.alpha / 255.f};
}

}  // namespace

// ASCII takes half the font size and other characters all of it: one letter and one three-byte
// character at 16 pixels measure 8 + 16 = 24.
float HalfWidthMeasure(std::string_view utf8, float font_px, bool bold) {
  (void)bold;
  float w = 0;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    // A stray continuation byte counts as one narrow character, so the loop moves on whatever the
    // input.
    const size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    w += len == 1 ? font_px / 2 : font_px;
    i += len;
  }
  return w;
}

// litehtml takes the default look of elements from this sheet. Without the block line a div or p
// would flow inline like a span, and without the "display: none" line the text of style and script
// elements would show on the page.
const char* DefaultPageStyles() {
  return R"(
html, body, div, main, nav, header, footer, section, article, aside, address, blockquote,
figure, figcaption, form, fieldset, p, pre, h1, h2, h3, h4, h5, h6, ul, ol, dl, dt, dd, hr,
center, menu, dir, details, summary, legend { display: block; }
head, style, script, title, meta, link, template, noscript, base { display: none; }
html { background-color: white; color: black; font-size: 16px; }
body { margin: 8px; }
li { display: list-item; }
ul, menu, dir { list-style-type: disc; margin-top: 1em; margin-bottom: 1em; padding-left: 40px; }
ol { list-style-type: decimal; margin-top: 1em; margin-bottom: 1em; padding-left: 40px; }
ul ul, ol ul { list-style-type: circle; margin-top: 0; margin-bottom: 0; }
p, blockquote, figure, dl, pre { margin-top: 1em; margin-bottom: 1em; }
blockquote, figure { margin-left: 40px; margin-right: 40px; }
dd { margin-left: 40px; }
h1 { font-size: 2em; margin-top: 0.67em; margin-bottom: 0.67em; font-weight: bold; }
h2 { font-size: 1.5em; margin-top: 0.83em; margin-bottom: 0.83em; font-weight: bold; }
h3 { font-size: 1.17em; margin-top: 1em; margin-bottom: 1em; font-weight: bold; }
h4 { margin-top: 1.33em; margin-bottom: 1.33em; font-weight: bold; }
h5 { font-size: 0.83em; margin-top: 1.67em; margin-bottom: 1.67em; font-weight: bold; }
h6 { font-size: 0.67em; margin-top: 2.33em; margin-bottom: 2.33em; font-weight: bold; }
b, strong, th, dt { font-weight: bold; }
i, em, cite, var, address { font-style: italic; }
small { font-size: 0.83em; }
big { font-size: 1.17em; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
pre, code, kbd, samp, tt { font-family: monospace; }
pre { white-space: pre; }
a { color: #0000EE; text-decoration: underline; cursor: pointer; }
hr { border-style: inset; border-width: 1px; margin-top: 0.5em; margin-bottom: 0.5em; }
img { display: inline-block; }
br { display: block; }
table { display: table; border-spacing: 2px; }
thead { display: table-header-group; }
tbody { display: table-row-group; }
tfoot { display: table-footer-group; }
tr { display: table-row; }
td, th { display: table-cell; padding: 1px; }
caption { display: table-caption; text-align: center; }
center { text-align: center; }
)";
}

PageContainer::PageContainer(PageTextMeasure measure) : measure_(std::move(measure)) {}

std::vector<std::string> PageContainer::TakeImageRequests() {
  std::vector<std::string> r;
  // Empties the list but leaves asked_ alone, so a later layout does not request the same picture
  // again.
  r.swap(requested_);
  return r;
}

// Draws the whole page from its origin with no clip, whatever the scroll, so the result can be
// reused until the next layout; the view does the cutting.
std::vector<PagePaint> PageContainer::Paint(litehtml::document& doc) {
  paints_.clear();
  // Drops boxes that an earlier draw may have left on the stack.
  clips_.clear();
  doc.draw(0, 0, 0, nullptr);
  return std::move(paints_);
}

std::string PageContainer::Resolve(const char* src, const char* baseurl) const {
  // A style's own base address may be relative, so it is resolved against the page's base before
  // the picture is.
  const std::string base = baseurl && *baseurl ? ResolveAddress(base_, baseurl) : base_;
  return ResolveAddress(base, src ? src : "");
}

void PageContainer::Push(PagePaint p) {
  // Drops empty paints, such as a border strip on a box without height.
  if (p.w <= 0 || p.h <= 0) return;
  if (!clips_.empty()) {
    // Only the innermost clip box counts (the boxes nest in a page's layout).
    const litehtml::position& c = clips_.back();
    p.clipped = true;
    p.cx = static_cast<float>(c.x);
    p.cy = static_cast<float>(c.y);
    p.cw = static_cast<float>(c.width);
    p.ch = static_cast<float>(c.height);
  }
  paints_.push_back(std::move(p));
}

// The face name and italics are not used: only size, weight and decoration shape the font.
litehtml::uint_ptr PageContainer::create_font(const litehtml::tchar_t*, int size, int weight,
                                              litehtml::font_style, unsigned int decoration,
                                              litehtml::font_metrics* fm) {
  auto f = std::make_unique<Font>();
  f->size = std::max(1, size);
  f->bold = weight >= 600;
  f->underline = decoration & litehtml::font_decoration_underline;
  f->strike = decoration & litehtml::font_decoration_linethrough;
  // The proportions of the game's sans face (ascender, descender of Noto Sans CJK).
  f->ascent = static_cast<int>(f->size * 0.88f + 0.5f);
  // Both are rounded to the nearest pixel: size 16 gives ascent 14 and descent 4, so a line height
  // of 18.
  f->descent = static_cast<int>(f->size * 0.24f + 0.5f);
  if (fm) {
    fm->ascent = f->ascent;
    fm->descent = f->descent;
    fm->height = f->ascent + f->descent;
    fm->x_height = f->size / 2;
    // A line under or through the text must run on between the words, so litehtml is asked to draw
    // the spaces of such fonts too.
    fm->draw_spaces = f->underline || f->strike;
  }
  fonts_.push_back(std::move(f));
  // The handle is the font's own address. It stays valid as fonts_ grows, because the vector holds
  // pointers and the fonts themselves do not move.
  return reinterpret_cast<litehtml::uint_ptr>(fonts_.back().get());
}

void PageContainer::delete_font(litehtml::uint_ptr font) {
  std::erase_if(
      fonts_, [&](const auto& f) { return reinterpret_cast<litehtml::uint_ptr>(f.get()) == font; });
}

// Layout widths come from here, so the measure should match the font that draws the text. Without
// a font, 16 pixels are assumed.
int PageContainer::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr font) {
  const Font* f = reinterpret_cast<const Font*>(font);
  const int size = f ? f->size : 16;
  return static_cast<int>(measure_(text ? text : "", static_cast<float>(size), f && f->bold) +
                          0.5f);
}

void PageContainer::draw_text(litehtml::uint_ptr, const litehtml::tchar_t* text,
                              litehtml::uint_ptr font, litehtml::web_color color,
                              const litehtml::position& pos) {
  const Font* f = reinterpret_cast<const Font*>(font);
  if (!text || !f) return;
  std::string_view t(text);
  // Spaces alone make no label, but their underline or strike-through is still drawn below.
  const bool blank = std::all_of(t.begin(), t.end(), [](char c) { return c == ' '; });
  if (!blank) {
    PagePaint p;
    p.kind = PagePaint::Text;
    p.x = static_cast<float>(pos.x);
    p.y = static_cast<float>(pos.y);
    p.w = static_cast<float>(pos.width);
    p.h = static_cast<float>(f->ascent + f->descent);
    p.color = ToColor(color);
    p.text = std::string(t);
    p.font_px = static_cast<float>(f->size);
    // Words litehtml lays out one by one on a line are drawn as one label of that line.
    if (!paints_.empty()) {
      PagePaint& last = paints_.back();
      const float gap = p.x - (last.x + last.w);
      // Joined only when the line, height, size, colour and clip state agree and the gap is at
      // most one font size. With "hello" at x 10, 40 wide, and "world" at x 58, 30 wide, in a 16
      // pixel font, the gap is 8, so the label becomes "hello world", 78 wide.
      if (last.kind == PagePaint::Text && last.y == p.y && last.h == p.h &&
          last.font_px == p.font_px && last.color == p.color && gap >= -0.5f && gap <= p.font_px &&
          last.clipped == !clips_.empty()) {
        // A smaller gap is rounding inside one run of text, so no space is put in.
        if (gap > 0.5f) last.text += ' ';
        last.text += p.text;
        last.w = p.x + p.w - last.x;
        p.w = 0;  // merged
      }
    }
    if (p.w > 0) Push(std::move(p));
  }
  // Grows with the font but is at least one pixel: 2 at size 28.
  const float thick = std::max(1.f, f->size / 14.f);
  auto line = [&](float y) {
    PagePaint p;
    p.x = static_cast<float>(pos.x);
    p.y = y;
    p.w = static_cast<float>(pos.width);
    p.h = thick;
    p.color = ToColor(color);
    Push(std::move(p));
  };
  // Added after the word, so it becomes the last paint and the next underlined word starts a label
  // of its own.
  if (f->underline) line(static_cast<float>(pos.y + f->ascent + 1));
  if (f->strike) line(static_cast<float>(pos.y) + f->ascent * 0.65f);
}

void PageContainer::draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker& marker) {
  if (marker.marker_type == litehtml::list_style_type_none) return;
  PagePaint p;
  // Marker styles other than none are all drawn as a square half the marker box's width, at least
  // 2 pixels, centred in the box: a box 10 wide gives a side of 5 set in by 2.5.
  const float side = std::max(2.f, marker.pos.width * 0.5f);
  p.x = marker.pos.x + (marker.pos.width - side) / 2;
  p.y = marker.pos.y + (marker.pos.height - side) / 2;
  p.w = p.h = side;
  p.color = ToColor(marker.color);
  Push(std::move(p));
}

void PageContainer::load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                               bool) {
  if (!src || !*src) return;
  const std::string address = Resolve(src, baseurl);
  // litehtml may name the same picture many times; one request serves them all.
  if (std::find(asked_.begin(), asked_.end(), address) != asked_.end()) return;
  asked_.push_back(address);
  requested_.push_back(address);
}

void PageContainer::get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                                   litehtml::size& sz) {
  // Zero stands for "not known yet". The first layout runs before the pictures arrive, and the
  // view lays the page out again once they have.
  sz.width = sz.height = 0;
  if (!images_ || !src) return;
  const auto it = images_->find(Resolve(src, baseurl));
  if (it == images_->end()) return;
  sz.width = it->second.width;
  sz.height = it->second.height;
}

void PageContainer::draw_background(litehtml::uint_ptr, const litehtml::background_paint& bg) {
  // The colour is recorded first, so that the picture lies over it. A fully transparent colour
  // makes no paint.
  if (bg.color.alpha > 0) {
    PagePaint p;
    p.x = static_cast<float>(bg.clip_box.x);
    p.y = static_cast<float>(bg.clip_box.y);
    p.w = static_cast<float>(bg.clip_box.width);
    p.h = static_cast<float>(bg.clip_box.height);
    p.color = ToColor(bg.color);
    Push(std::move(p));
  }
  if (bg.image.empty() || !images_) return;
  const std::string address = Resolve(bg.image.c_str(), bg.baseurl.c_str());
  const auto it = images_->find(address);
  if (it == images_->end()) return;
  PagePaint p;
  p.kind = PagePaint::Image;
  p.text = address;
  p.x = static_cast<float>(bg.position_x);
  p.y = static_cast<float>(bg.position_y);
  // Without a size from the layout the picture takes its own.
  p.w = static_cast<float>(bg.image_size.width > 0 ? bg.image_size.width : it->second.width);
  p.h = static_cast<float>(bg.image_size.height > 0 ? bg.image_size.height : it->second.height);
  // A picture never paints outside its box (no repeating).
  const float x0 = std::max(p.x, static_cast<float>(bg.clip_box.x));
  const float y0 = std::max(p.y, static_cast<float>(bg.clip_box.y));
  const float x1 = std::min(p.x + p.w, static_cast<float>(bg.clip_box.right()));
  const float y1 = std::min(p.y + p.h, static_cast<float>(bg.clip_box.bottom()));
  if (x1 <= x0 || y1 <= y0) return;
  p.color = Color::White();
  // The clip here is the picture's own box. Push would overwrite it with the innermost clip box,
  // so this paint is added directly and the two boxes are intersected below.
  p.clipped = true;
  p.cx = x0;
  p.cy = y0;
  p.cw = x1 - x0;
  p.ch = y1 - y0;
  const bool outer_clip = !clips_.empty();
  const litehtml::position c = outer_clip ? clips_.back() : litehtml::position();
  paints_.push_back(p);
  if (outer_clip) {
    PagePaint& q = paints_.back();
    const float ax = std::max(q.cx, static_cast<float>(c.x));
    const float ay = std::max(q.cy, static_cast<float>(c.y));
    // Right edge less the new left edge; q.cx must still hold its old value here, so it is set
    // only afterwards. A box from 0 to 100 inside a clip from 40 to 200 gives x 40 and width 60.
    q.cw = std::min(q.cx + q.cw, static_cast<float>(c.right())) - ax;
    q.ch = std::min(q.cy + q.ch, static_cast<float>(c.bottom())) - ay;
    q.cx = ax;
    q.cy = ay;
    // The two boxes do not meet, so nothing of the picture would show.
    if (q.cw <= 0 || q.ch <= 0) paints_.pop_back();
  }
}

// Each side is a plain filled strip inside the box, whatever its line style, and rounded corners
// are drawn square. A 2 pixel bottom border on a box 50 high starts at y + 48.
void PageContainer::draw_borders(litehtml::uint_ptr, const litehtml::borders& b,
                                 const litehtml::position& pos, bool) {
  auto side = [&](const litehtml::border& br, float x, float y, float w, float h) {
    if (br.width <= 0 || br.style == litehtml::border_style_none ||
        br.style == litehtml::border_style_hidden)
      return;
    PagePaint p;
    p.x = x;
    p.y = y;
    p.w = w;
    p.h = h;
    p.color = ToColor(br.color);
    Push(std::move(p));
  };
  const float x = static_cast<float>(pos.x), y = static_cast<float>(pos.y);
  const float w = static_cast<float>(pos.width), h = static_cast<float>(pos.height);
  side(b.top, x, y, w, static_cast<float>(b.top.width));
  side(b.bottom, x, y + h - b.bottom.width, w, static_cast<float>(b.bottom.width));
  side(b.left, x, y, static_cast<float>(b.left.width), h);
  side(b.right, x + w - b.right.width, y, static_cast<float>(b.right.width), h);
}

void PageContainer::set_base_url(const litehtml::tchar_t* base_url) {
  // Resolved against the address set so far, so a page may give a relative base. An empty one
  // changes nothing.
  if (base_url && *base_url) base_ = ResolveAddress(base_, base_url);
}

// Gives the handler a full address. The handler runs inside litehtml's click, so it must not
// replace the document there.
void PageContainer::on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr&) {
  if (!url) return;
  const std::string address = ResolveAddress(base_, url);
  if (on_link) on_link(address);
}

void PageContainer::transform_text(litehtml::tstring& text, litehtml::text_transform tt) {
  if (tt == litehtml::text_transform_uppercase) {
    // Works byte by byte, and the cast is needed because toupper is undefined for negative values
    // other than EOF.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  } else if (tt == litehtml::text_transform_lowercase) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  } else if (tt == litehtml::text_transform_capitalize && !text.empty()) {
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  }
}

void PageContainer::import_css(litehtml::tstring& text, const litehtml::tstring& url,
                               litehtml::tstring&) {
  // Style sheets of their own file are not fetched: the pages keep their styles in the page.
  Debug::LogFormat("web view: style sheet {} not loaded (only styles inside the page apply)", url);
  // An empty sheet adds no rules, so layout goes on with the styles inside the page.
  text.clear();
}

void PageContainer::set_clip(const litehtml::position& pos, const litehtml::border_radiuses&,
                             bool valid_x, bool valid_y) {
  litehtml::position c = pos;
  // An axis that is not to be clipped gets a range from -1000000 to 1000000, wide enough to cut
  // nothing, so Push can treat each box alike.
  if (!valid_x) {
    c.x = -1000000;
    c.width = 2000000;
  }
  if (!valid_y) {
    c.y = -1000000;
    c.height = 2000000;
  }
  clips_.push_back(c);
}

void PageContainer::del_clip() {
  // The check keeps an unmatched call from popping an empty stack.
  if (!clips_.empty()) clips_.pop_back();
}

void PageContainer::get_client_rect(litehtml::position& client) const {
  client = litehtml::position(0, 0, width_, height_);
}

// Media queries see the viewport in page pixels, so a page in a narrow view picks its phone
// layout. 96 dots per inch is CSS's own measure of one pixel per dot.
void PageContainer::get_media_features(litehtml::media_features& media) const {
  media.type = litehtml::media_type_screen;
  media.width = media.device_width = width_;
  media.height = media.device_height = height_;
  media.color = 8;
  media.monochrome = 0;
  media.color_index = 256;
  media.resolution = 96;
}

void PageContainer::get_language(litehtml::tstring& language, litehtml::tstring& culture) const {
  language = "en";
  culture.clear();
}

}  // namespace qm
