// The start-up's components as scene files name them (AdManager, JishaAdsView, MyWebview, and
// their methods). Registration only.
#pragma once

namespace qm {

class ComponentRegistry;

void RegisterAdStartComponents(ComponentRegistry& r);

}  // namespace qm
