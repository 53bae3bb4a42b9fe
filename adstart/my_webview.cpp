/*
 * Creates its web view in Awake() but loads nothing until CreateWebview() is called, so the
 * address can be set or changed in between.
 */
#include "adstart/my_webview.h"

#include <fmt/format.h>

#include "engine/debug.h"
#include "engine/engine.h"
#include "loader/binder.h"
#include "platform/host.h"

namespace qm {

void MyWebview::Bind(MyWebview& self, Binder& b) {
  b.Field("url", self.url);
}

void MyWebview::Awake() {
  WebViews* views = engine().platform().webviews;
  if (!views) return;
  webview = views->Create();
  if (!webview) return;
  // The handlers capture nothing, so they need no unsubscribing when this component goes.
  webview->page_started.Subscribe([](const std::string&) {});
  webview->page_finished.Subscribe([](int, const std::string&) {});
  webview->page_error.Subscribe([](int, const std::string&) {});
  webview->should_close = [] { return true; };
}

// A null view means that Awake() has not run or got none from the platform.
bool MyWebview::CreateWebview() {
  if (!webview) {
    Debug::LogWarning("MyWebview: no web view on this platform; nothing loaded");
    return false;
  }
  if (!IsHttpsAddress(url)) {
    Debug::LogWarning(fmt::format("MyWebview: \"{}\" is not an https address; not loaded", url));
    return false;
  }
  webview->Load(url);
  return true;
}

std::string MyWebview::Describe() const {
  return fmt::format("url={} view={}", url, webview != nullptr);
}

}  // namespace qm
