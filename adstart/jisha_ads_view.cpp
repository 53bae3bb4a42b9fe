/*
 * Loads one page into a platform web view and reports through is_load_Complete that there is
 * nothing left to wait for. Begin() either sets that flag at once, when no page can be loaded, or
 * subscribes to the page events, whose handlers are posted to the main loop and set it there. The
 * close button runs on a separate clock, CloseLock(), which does not depend on the page. The
 * destructor drops the subscriptions and tells the JishaAds loader, so that its polling ends.
 */
#include "adstart/jisha_ads_view.h"

#include <fmt/format.h>

#include "adstart/jisha_ads.h"
#include "engine/debug.h"
#include "engine/engine.h"
#include "engine/graphics.h"
#include "engine/tap_area.h"
#include "loader/binder.h"
#include "net/main_controller.h"
#include "platform/host.h"
#include "platform/http.h"

namespace qm {

void JishaAdsView::Bind(JishaAdsView& self, Binder& b) {
  b.Ref("webobject", self.webobject);
  b.Ref("close_button", self.close_button);
  b.Field("TimeoutSec", self.TimeoutSec);
}

JishaAdsView::~JishaAdsView() {
  *alive_ = false;
  // Has to run while the web view still exists; the member is destroyed only after this body.
  Unsubscribe();
  // A view that goes (its scene unloaded) before its page settled settles it: nothing will.
  if (JishaAds* loader = JishaAds::Recorded()) loader->ViewGone(this);
}

std::string JishaAdsView::PageUrl(std::string_view app_host, std::string_view bundle) {
  FormFields query;
  query.emplace_back("appid", std::string(bundle));
  query.emplace_back("version", std::string(MainController::VERSION));
  query.emplace_back("os", std::string(kOs));
  return fmt::format("https://{}/app/orvoads.php?{}", app_host, QueryString(query));
}

// The object's position is the centre, so half the scaled size is taken off. A 100 by 40 sprite at
// scale 2 centred on (360, 640) gives x 260, y 600, width 200, height 80. Without a sprite the
// size is zero.
ScreenRect JishaAdsView::WebRect() const {
  if (!webobject) return {};
  const Sprite* sprite = webobject->Get<Sprite>();
  const Vec2 size = sprite ? sprite->size : Vec2{0, 0};
  const Vec3 scale = webobject->WorldScale();
  const Vec3 at = webobject->WorldPosition();
  const Vec2 centre = engine().UIToScreen({at.x, at.y});
  const float w = size.x * scale.x, h = size.y * scale.y;
  return {centre.x - w / 2, centre.y - h / 2, w, h};
}

// Every early return sets is_load_Complete first, or the loader would go on polling for a page
// that was never requested.
void JishaAdsView::Begin() {
  is_load_Complete = false;
  if (!close_button)
    if (Object* bg = owner().ChildNamed("bg")) close_button = bg->ChildNamed("Button");
  SetCloseEnabled(false);
  // Started before the checks below, so the button unlocks even when no page is loaded.
  owner().StartSequence(CloseLock(), "JishaAdsView.CloseLock");

  Platform& p = engine().platform();
  const ServiceConfig* services = p.services;
  if (!p.webviews || !services || services->app_host.empty()) {
    Debug::Log("JishaAdsView: no web view or no app server; the page is not loaded");
    is_load_Complete = true;
    return;
  }
  const std::string url = PageUrl(services->app_host, services->bundle);
  if (!IsHttpsAddress(url)) {
    Debug::LogWarning(fmt::format("JishaAdsView: \"{}\" is not an https address; not loaded", url));
    is_load_Complete = true;
    return;
  }
  jishaadsview = p.webviews->Create();
  if (!jishaadsview) {
    Debug::LogWarning("JishaAdsView: the platform made no web view");
    is_load_Complete = true;
    return;
  }
  jishaadsview->Attach(WebRect());
  // Page events may come from the web view's own thread: they are handled on the main loop.
  // The handlers are in place before the load, so a page that settles at once is seen.
  MainLoopDispatcher& loop = engine().dispatcher();
  std::weak_ptr<bool> alive = alive_;
  finished_token_ = jishaadsview->page_finished.Subscribe(
      [this, &loop, alive](int status, const std::string& page) {
        loop.Post([this, alive, status, page] {
          if (alive.expired() || !*alive.lock()) return;
          Debug::Log("HTMLロード正常終了");
          Debug::Log(fmt::format("JishaAdsView: {} {}", status, page));
          // Drops both subscriptions at the first outcome handled, so that page events raised
          // later, such as those of a followed link, do not reach this view.
          Unsubscribe();
          is_load_Complete = true;
        });
      });
  error_token_ = jishaadsview->page_error.Subscribe(
      [this, &loop, alive](int code, const std::string& message) {
        loop.Post([this, alive, code, message] {
          if (alive.expired() || !*alive.lock()) return;
          Debug::Log(std::to_string(code));
          Debug::Log("インターネット接続がない" + std::to_string(code));
          Debug::Log("JishaAdsView: " + message);
          Unsubscribe();
          // An error page is no promotion: the view closes and the start-up goes on.
          WebViewClose();
          is_load_Complete = true;
        });
      });
  // Set before Load so that it already holds for the first page.
  jishaadsview->open_links_externally = true;
  jishaadsview->Load(url);
  jishaadsview->Show(kShowSeconds);
}

// A token of 0 means not subscribed, so the destructor can call this again after a page has
// settled without unsubscribing twice.
void JishaAdsView::Unsubscribe() {
  if (!jishaadsview) return;
  if (finished_token_) jishaadsview->page_finished.Unsubscribe(finished_token_);
  if (error_token_) jishaadsview->page_error.Unsubscribe(error_token_);
  finished_token_ = error_token_ = 0;
}

// Adds up frame times, so the unlock falls on a frame boundary: with TimeoutSec 1 and frames of
// 0.25 seconds it comes after the fourth. A TimeoutSec of 0 unlocks without waiting a frame.
Seq JishaAdsView::CloseLock() {
  while (addTime < TimeoutSec) {
    co_await NextFrame{};
    addTime += static_cast<float>(engine().delta_time());
  }
  isadtime = true;
  SetCloseEnabled(true);
  Debug::Log("webview　クローズボタン有効化します。");
}

// Only the tap area is switched, not the button object itself. Without a button or a tap area this
// does nothing.
void JishaAdsView::SetCloseEnabled(bool on) {
  if (!close_button) return;
  if (auto* tap = close_button->Get<TapArea2D>()) tap->enabled = on;
}

bool JishaAdsView::close_unlocked() const {
  if (!close_button) return false;
  const auto* tap = close_button->Get<TapArea2D>();
  return tap && tap->enabled;
}

void JishaAdsView::Show() {
  if (jishaadsview) jishaadsview->Show(kShowSeconds);
}

void JishaAdsView::Stop() {
  if (jishaadsview) jishaadsview->StopLoading();
}

// The web view is hidden separately from the object and is kept, not destroyed. This does not
// settle the page: the error handler sets is_load_Complete itself after calling it.
void JishaAdsView::WebViewClose() {
  Stop();
  if (jishaadsview) jishaadsview->Hide();
  owner().SetActive(false);
}

std::string JishaAdsView::Describe() const {
  return fmt::format("loaded={} close_unlocked={} shown={}", is_load_Complete, close_unlocked(),
                     jishaadsview && jishaadsview->Shown());
}

}  // namespace qm
