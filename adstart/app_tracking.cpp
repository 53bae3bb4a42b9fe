/*
 * Latches the platform's consent state: Refresh() can be polled until it returns true, as
 * AdManager does.
 */
#include "adstart/app_tracking.h"

#include <fmt/format.h>

#include "engine/debug.h"
#include "engine/engine.h"
#include "persistence/save_keys.h"

namespace qm {

void AppTracking::Awake() {
  Debug::Log("iOSではない");
  Refresh();
}

bool AppTracking::Refresh() {
  // Once complete, the platform is not asked again and the preference is not written a second
  // time.
  if (idfaComplete) return true;
  const TrackingConsent* consent = engine().platform().tracking;
  if (consent && !consent->Complete()) return false;
  idfaComplete = true;
  if (PreferenceStore* prefs = engine().platform().prefs)
    keys::Write(*prefs, keys::kOptin, keys::kOptinDone);
  return true;
}

std::string AppTracking::Describe() const {
  return fmt::format("idfaComplete={}", idfaComplete);
}

}  // namespace qm
