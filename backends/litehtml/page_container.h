// litehtml's document container for one web page: fonts measured by a text measure the view is
// given, what a laid-out page paints collected in page (CSS) pixels, pictures asked for by their
// resolved address, link clicks handed back. Fetches nothing and knows no screen.
#pragma once

#include <litehtml.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backends/litehtml/page_image.h"
#include "engine/math.h"

namespace qm {

// The width of a piece of UTF-8 text at `font_px`, in the same pixels.
using PageTextMeasure = std::function<float(std::string_view utf8, float font_px, bool bold)>;

// The headless rule: a one-byte (half-width) character takes half the font size, every other
// character the whole font size.
float HalfWidthMeasure(std::string_view utf8, float font_px, bool bold);

// One thing the page paints, in page pixels of the whole laid-out page.
struct PagePaint {
  enum Kind { Fill, Text, Image } kind = Fill;
  float x = 0, y = 0, w = 0, h = 0;
  Color color;
  std::string text;      // Text: the words; Image: the picture's address
  float font_px = 0;     // Text
  bool clipped = false;  // a clip box applies (overflow: hidden)
  float cx = 0, cy = 0, cw = 0, ch = 0;
};

class PageContainer : public litehtml::document_container {
 public:
  explicit PageContainer(PageTextMeasure measure);

  // The page's own address (relative references resolve against it) and the width and height
  // the page is laid out in.
  void SetPage(const std::string& address) { base_ = address; }
  void SetViewport(int width, int height) {
    width_ = width;
    height_ = height;
  }
  // The decoded pictures by resolved address (owned by the caller, kept while the page is).
  void SetImages(const std::map<std::string, PageImage>* images) { images_ = images; }
  // Resolved addresses of the pictures the page asked for since the last call, each once.
  std::vector<std::string> TakeImageRequests();
  // Paints `doc` whole and returns what it painted, back to front.
  std::vector<PagePaint> Paint(litehtml::document& doc);
  // Called with the resolved address of a link the player clicked.
  std::function<void(const std::string& address)> on_link;

  // --- litehtml::document_container ---
  litehtml::uint_ptr create_font(const litehtml::tchar_t* face, int size, int weight,
                                 litehtml::font_style italic, unsigned int decoration,
                                 litehtml::font_metrics* fm) override;
  void delete_font(litehtml::uint_ptr font) override;
  int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr font) override;
  void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr font,
                 litehtml::web_color color, const litehtml::position& pos) override;
  int pt_to_px(int pt) const override { return pt * 96 / 72; }
  int get_default_font_size() const override { return 16; }
  const litehtml::tchar_t* get_default_font_name() const override { return "sans-serif"; }
  void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
  void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                  bool redraw_on_ready) override;
  void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                      litehtml::size& sz) override;
  void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
  void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                    const litehtml::position& draw_pos, bool root) override;
  void set_caption(const litehtml::tchar_t*) override {}
  void set_base_url(const litehtml::tchar_t* base_url) override;
  void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
  void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr& el) override;
  void set_cursor(const litehtml::tchar_t*) override {}
  void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
  void import_css(litehtml::tstring& text, const litehtml::tstring& url,
                  litehtml::tstring& baseurl) override;
  void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& radius,
                bool valid_x, bool valid_y) override;
  void del_clip() override;
  void get_client_rect(litehtml::position& client) const override;
  std::shared_ptr<litehtml::element> create_element(
      const litehtml::tchar_t*, const litehtml::string_map&,
      const std::shared_ptr<litehtml::document>&) override {
    return nullptr;
  }
  void get_media_features(litehtml::media_features& media) const override;
  void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;

 private:
  struct Font {
    int size = 16;
    bool bold = false;
    bool underline = false, strike = false;
    int ascent = 0, descent = 0;
  };
  std::string Resolve(const char* src, const char* baseurl) const;
  void Push(PagePaint p);

  PageTextMeasure measure_;
  std::string base_;
  int width_ = 0, height_ = 0;
  const std::map<std::string, PageImage>* images_ = nullptr;
  std::vector<std::string> requested_, asked_;
  std::vector<std::unique_ptr<Font>> fonts_;
  std::vector<litehtml::position> clips_;
  std::vector<PagePaint> paints_;
};

// The styles every page starts from (what an element is by default: blocks, headings, lists,
// links, the hidden head), before the page's own.
const char* DefaultPageStyles();

}  // namespace qm
