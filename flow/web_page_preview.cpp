/*
 * Shows one page of the configured app server in a web view, placed by the component's position
 * and size. Start does all the work once; without a server or web views it logs a warning and
 * creates nothing.
 */
#include "flow/web_page_preview.h"

#include <fmt/format.h>

#include "engine/debug.h"
#include "engine/engine.h"
#include "loader/binder.h"
#include "loader/component_registry.h"

namespace qm {

void WebPagePreview::Bind(WebPagePreview& self, Binder& b) {
  b.Field("path", self.path);
  b.Field("position", self.position);
  b.Field("size", self.size);
  b.Field("links_in_view", self.links_in_view);
}

std::string WebPagePreview::Describe() const {
  // view_ is tested first, as Start may have returned before creating one.
  return fmt::format("path={} shown={}", path, view_ && view_->Shown());
}

Seq WebPagePreview::Start() {
  Engine& e = engine();
  const ServiceConfig* services = e.platform().services;
  if (!services || services->app_host.empty() || !e.platform().webviews) {
    Debug::LogWarning("web page preview: no app server configured, nothing to show");
    return {};
  }
  view_ = e.platform().webviews->Create();
  view_->open_links_externally = !links_in_view;
  view_->Attach({position.x, position.y, size.x, size.y});
  // Subscribed before Load, so that an error of the first load is logged too.
  view_->page_error.Subscribe([](int code, const std::string& message) {
    Debug::LogWarningFormat("web page preview: page error {}: {}", code, message);
  });
  // The slash is added here, so `path` is written without a leading one.
  view_->Load(fmt::format("https://{}/{}", services->app_host, path));
  view_->Show(0);
  return {};
}

void RegisterWebPagePreview(ComponentRegistry& r) {
  r.Register<WebPagePreview>(std::string(WebPagePreview::kTypeName));
}

}  // namespace qm
