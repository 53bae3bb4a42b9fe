// Web views drawn by the game itself: each page and its pictures fetched through the game's HTTP
// client, parsed and laid out with litehtml at the attached rectangle's width, and drawn as items
// of the game's own draw list, clipped to the rectangle; dragged to scroll, links tapped. Only
// https addresses are loaded or opened. Runs no script and fetches no separate style sheets.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "backends/litehtml/page_container.h"
#include "backends/litehtml/page_image.h"
#include "platform/host.h"
#include "platform/http.h"
#include "platform/webview.h"

namespace qm {

// The error codes page_error raises besides an HTTP error status (which is raised as itself).
inline constexpr int kWebErrorConnect = -6;       // no answer: the network, TLS, a time-out
inline constexpr int kWebErrorUnsupported = -10;  // not an https address
inline constexpr int kWebErrorRefused = -13;      // the page is too costly or does not parse

// What one page may cost. A page over these is refused with page_error(kWebErrorRefused).
struct WebViewLimits {
  size_t max_page_bytes = size_t(512) << 10;
  size_t max_elements = 20000;
  int max_depth = 64;  // elements inside elements
  int max_images = 32;
  size_t max_image_bytes = size_t(2) << 20;  // a picture over it is left out (logged)
  ImageLimits image;
  double timeout_seconds = 30;
};

class LitehtmlWebView;

class LitehtmlWebViews : public WebViews {
 public:
  // `http` fetches the pages (null: every load fails); `host` opens links in the browser (null:
  // such links are dropped). Both must outlive the views.
  LitehtmlWebViews(Http* http, Host* host, WebViewLimits limits = {});
  ~LitehtmlWebViews() override;
  LitehtmlWebViews(const LitehtmlWebViews&) = delete;
  LitehtmlWebViews& operator=(const LitehtmlWebViews&) = delete;

  // How text is measured for the layout: the renderer's own font in a window; the default is
  // HalfWidthMeasure (headless).
  void SetTextMeasure(PageTextMeasure measure) { measure_ = std::move(measure); }
  void SetHttp(Http* http) { http_ = http; }
  void SetHost(Host* host) { host_ = host; }

  std::unique_ptr<WebView> Create() override;
  // Makes a view of this kind (tests reach its page through it).
  std::unique_ptr<LitehtmlWebView> CreateView();
  bool Frame(const WebPointer& pointer) override;
  void AppendDrawItems(std::vector<DrawItem>& out) const override;
  const WebView* FrontView() const override;

  // Reference pixels per page (CSS) pixel: a page 1080 reference pixels wide is laid out 432 page
  // pixels wide, as on a phone of that many device-independent pixels.
  float page_scale = 2.5f;

 private:
  friend class LitehtmlWebView;
  Http* http_;
  Host* host_;
  WebViewLimits limits_;
  PageTextMeasure measure_ = HalfWidthMeasure;
  std::vector<LitehtmlWebView*> views_;  // in the order made; null: gone during a Frame
  uint64_t next_id_ = 1;
};

class LitehtmlWebView : public WebView {
 public:
  ~LitehtmlWebView() override;

  void Attach(const ScreenRect& rect) override;
  void Load(const std::string& url) override;
  // Stops every fetch. A page already parsed finishes with the pictures it has (page_finished);
  // one still being fetched raises nothing.
  void StopLoading() override;
  // Shown at once (no transition is drawn).
  void Show(float transition_seconds) override;
  void Hide() override { shown_ = false; }
  bool Shown() const override { return shown_; }
  const std::string& url() const override { return url_; }

  const ScreenRect& rect() const { return rect_; }
  bool Loading() const { return stage_ == Stage::Page || stage_ == Stage::Pictures; }
  // What the view draws (shown or not), in reference pixels, back to front.
  const std::vector<DrawItem>& items() const { return items_; }
  // The laid-out page's height and the scroll offset, in page pixels.
  float page_height() const;
  float scroll() const { return scroll_; }
  void ScrollTo(float page_y);
  // The status of the last page that finished (0: none).
  int status() const { return status_; }

 private:
  friend class LitehtmlWebViews;
  enum class Stage { Idle, Page, Pictures, Done };
  struct Picture {
    std::string address;
    std::unique_ptr<HttpRequest> request;
  };
  LitehtmlWebView(LitehtmlWebViews& owner, uint64_t id);
  void Update();
  // True when the press is the view's.
  bool Follow(const WebPointer& p);
  void PageArrived();
  void Finish();
  void Fail(int code, const std::string& message);
  void AbortAll();
  void Rebuild();
  void Tap(Vec2 screen);
  void FollowLink(const std::string& address);
  std::string Refusal(const std::string& body) const;

  LitehtmlWebViews& owner_;
  uint64_t id_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  ScreenRect rect_;
  std::string url_;
  bool shown_ = false;
  Stage stage_ = Stage::Idle;
  std::unique_ptr<HttpRequest> page_request_;
  std::vector<Picture> pictures_;
  int status_ = 0, pending_status_ = 0;
  std::unique_ptr<PageContainer> container_;
  litehtml::context context_;
  std::shared_ptr<litehtml::document> doc_;
  std::map<std::string, PageImage> images_;
  std::vector<PagePaint> paints_;
  std::vector<DrawItem> items_;
  std::vector<std::vector<uint8_t>> crops_;  // pixels of pictures cut at the view's edge
  uint64_t serial_ = 0;
  float scroll_ = 0;
  // The pointer: pressed on the view, dragged past the slop, where and at what scroll it went down.
  bool pressed_ = false, dragging_ = false;
  Vec2 press_at_;
  float press_scroll_ = 0;
  std::string pending_link_;
};

}  // namespace qm
