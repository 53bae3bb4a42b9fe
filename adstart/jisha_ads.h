// The in-house promotion page's loader, kept for the whole run: without a network it settles at
// once; otherwise it places the view template "JishaAdsView" under the start-up UI and watches
// it until its page has settled. It neither builds the address nor draws the page (the view).
#pragma once

#include <string>
#include <string_view>

#include "engine/sequence.h"
#include "engine/singleton.h"

namespace qm {

class JishaAdsView;

class JishaAds : public Singleton<JishaAds> {
 public:
  static constexpr std::string_view kTypeName = "JishaAds";
  static constexpr std::string_view kTemplate = "JishaAdsView";
  static constexpr double kPollSeconds = 0.1;

  JishaAdsView* jishaadsview = nullptr;  // the placed view, while it lives
  bool is_Check_load = false;            // the page finished, failed, or was skipped

  // Creation: the single instance starts (see the header's opening).
  void Awake() override;
  std::string Describe() const override;
  // Called by a view that goes away: it no longer settles, so the loader stops waiting.
  void ViewGone(const JishaAdsView* view);

 private:
  Seq Poll();
};

}  // namespace qm
