// The in-house promotion page's view: a platform web view over the rectangle of `webobject`,
// the page's address built from the configuration, the page settled when it finishes or fails
// (a failure closes the view), and the close button under "bg" locked for the first second.
// What a page's links open is the web view's business (always through the address rule).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/object.h"
#include "engine/sequence.h"
#include "platform/event.h"
#include "platform/webview.h"

namespace qm {

class Binder;
class Engine;

class JishaAdsView : public Component {
 public:
  static constexpr std::string_view kTypeName = "JishaAdsView";
  static constexpr std::string_view kOs = "Android";
  static constexpr float kShowSeconds = 0.4f;

  // --- scene data ---
  Object* webobject = nullptr;     // the rectangle the page fills (its sprite's size)
  Object* close_button = nullptr;  // default: "Button" under the child "bg"

  // --- state ---
  std::unique_ptr<WebView> jishaadsview;
  bool is_load_Complete = false;
  bool isadtime = false;
  float addTime = 0;
  float TimeoutSec = 1;  // the close button stays locked this long

  static void Bind(JishaAdsView& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }
  std::string Describe() const override;
  ~JishaAdsView() override;

  // "https://" + app host + "/app/orvoads.php?appid=..&version=..&os=Android", the values
  // percent-encoded.
  static std::string PageUrl(std::string_view app_host, std::string_view bundle);

  // What the view does when it is placed: attaches a web view to webobject's rectangle, loads
  // the page and shows it, and unlocks the close button after TimeoutSec. Without web views on
  // the platform, or without an app server, nothing is loaded and the page counts as settled.
  void Begin();
  // Shows the web view again.
  void Show();
  // Stops loading.
  void Stop();
  // The close button: stops loading, hides the web view and this object.
  void WebViewClose();

  // The rectangle of `webobject` on the reference screen (top left origin).
  ScreenRect WebRect() const;
  bool close_unlocked() const;

 private:
  void SetCloseEnabled(bool on);
  void Unsubscribe();
  Seq CloseLock();

  Event<int, const std::string&>::Token finished_token_ = 0, error_token_ = 0;
  // Handlers posted to the main loop check this before touching the view.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qm
