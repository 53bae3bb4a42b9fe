// A small general web view: a stored address loaded into a platform web view whose page events
// are heard and whose own close requests are always allowed. It loads https addresses only; the
// links a page hands out go through the web view's address rule.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/object.h"
#include "platform/webview.h"

namespace qm {

class Binder;

class MyWebview : public Component {
 public:
  static constexpr std::string_view kTypeName = "MyWebview";

  std::unique_ptr<WebView> webview;
  std::string url;

  static void Bind(MyWebview& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }
  std::string Describe() const override;
  // Creation: makes the web view (if the platform has web views) and its handlers.
  void Awake() override;

  void setUrl(const std::string& _url) { url = _url; }
  // Loads the stored address; anything but an https address is logged and not loaded. False
  // when nothing was loaded.
  bool CreateWebview();
};

}  // namespace qm
