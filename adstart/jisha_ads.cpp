/*
 * Turns the several ways a promotion page can end into one flag, is_Check_load, which AdManager
 * polls. Awake() sets it at once when no page can be shown; otherwise Poll() copies it from the
 * view, or ViewGone() sets it when the view is destroyed first.
 */
#include "adstart/jisha_ads.h"

#include <fmt/format.h>

#include "adstart/jisha_ads_view.h"
#include "adstart/startup_templates.h"
#include "engine/debug.h"

namespace qm {

void JishaAds::Awake() {
  if (!CheckInstance()) return;
  owner().KeepAcrossScenes();
  Debug::Log("JishaAdsJishaAdsJishaAds");
  const Host* host = engine().platform().host;
  if (!host || !host->Facts().network_reachable) {
    is_Check_load = true;
    return;
  }
  Debug::Log("自社広告を出す");
  Object* placed = PlaceTemplate(engine(), kTemplate, {-39, 0, 0});
  jishaadsview = placed ? placed->Get<JishaAdsView>() : nullptr;
  if (!jishaadsview) {
    // Only the missing component is reported here: PlaceTemplate has already warned when it
    // returns null.
    if (placed) Debug::LogWarning("JishaAds: the template \"JishaAdsView\" has no JishaAdsView");
    is_Check_load = true;
    return;
  }
  Debug::Log("seisei");
  jishaadsview->Begin();
  owner().StartSequence(Poll(), "JishaAds.Poll");
}

// The view's destructor calls this. The pointer is cleared so that Poll() cannot read a destroyed
// view, and a view other than the watched one changes nothing.
void JishaAds::ViewGone(const JishaAdsView* view) {
  if (view != jishaadsview) return;
  jishaadsview = nullptr;
  is_Check_load = true;
}

Seq JishaAds::Poll() {
  while (!is_Check_load) {
    if (jishaadsview && jishaadsview->is_load_Complete) {
      Debug::Log("webload チェック load完了");
      is_Check_load = true;
      co_return;
    }
    Debug::Log("webload チェック load未完了 再度チェックします");
    co_await Wait{kPollSeconds};
  }
}

std::string JishaAds::Describe() const {
  return fmt::format("is_Check_load={} view={}", is_Check_load, jishaadsview != nullptr);
}

}  // namespace qm
