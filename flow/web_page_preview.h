// A page of the app server shown in a web view over a rectangle of the screen, for looking at
// pages while they are made (the "WebPage" scene). Shows nothing when no app server is configured.
// It is not the in-house promotion page's start-up logic, which decides when that page shows.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/object.h"
#include "platform/webview.h"

namespace qm {

class Binder;
class ComponentRegistry;

class WebPagePreview : public Component {
 public:
  static constexpr std::string_view kTypeName = "WebPagePreview";

  // --- scene data ---
  std::string path = "app/orvoads.php";  // under the app server's root
  Vec2 position{0, 0};                   // the rectangle's top left, reference pixels
  Vec2 size{1080, 1920};
  bool links_in_view = false;  // links load in the view instead of the browser

  static void Bind(WebPagePreview& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }
  std::string Describe() const override;
  Seq Start() override;

  // The view, once the page was asked for (null without a server or web views).
  WebView* view() const { return view_.get(); }

 private:
  std::unique_ptr<WebView> view_;
};

void RegisterWebPagePreview(ComponentRegistry& r);

}  // namespace qm
