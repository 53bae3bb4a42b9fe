/*
 * Makes the start-up's components and their argument-free methods known to the registry by name.
 */
#include "adstart/adstart_components.h"

#include <string>

#include "adstart/ad_manager.h"
#include "adstart/jisha_ads_view.h"
#include "adstart/my_webview.h"
#include "loader/component_registry.h"

namespace qm {

void RegisterAdStartComponents(ComponentRegistry& r) {
  // An empty result accepts the argument; other text is the complaint about it.
  auto no_arg = [](const std::string& a) { return a.empty() ? "" : "takes no argument"; };
  r.Register<AdManager>(std::string(AdManager::kTypeName), &AdManager::Bind);
  const std::string view(JishaAdsView::kTypeName);
  r.Register<JishaAdsView>(view);
  // Each lambda copies its member pointer, so it stays valid after the loop and this temporary
  // list are gone.
  for (auto [name, fn] : std::initializer_list<std::pair<const char*, void (JishaAdsView::*)()>>{
           {"Show", &JishaAdsView::Show},
           {"Stop", &JishaAdsView::Stop},
           {"WebViewClose", &JishaAdsView::WebViewClose},
       })
    r.Method<JishaAdsView>(
        view, name, [fn](JishaAdsView& v, const std::string&) { (v.*fn)(); }, no_arg);
  const std::string web(MyWebview::kTypeName);
  r.Register<MyWebview>(web);
  // Wrapped by hand because CreateWebview returns a bool, which is dropped here.
  r.Method<MyWebview>(
      web, "CreateWebview", [](MyWebview& w, const std::string&) { w.CreateWebview(); }, no_arg);
}

}  // namespace qm
