/*
 * Hands the configured key to the platform's attribution SDK when the single instance is created,
 * and otherwise logs why it did not.
 */
#include "adstart/my_attribution.h"

#include <fmt/format.h>

#include "engine/debug.h"

namespace qm {

void MyAttribution::Awake() {
  if (!CheckInstance()) return;
  Platform& p = engine().platform();
  const std::string key = p.services ? p.services->attribution_sdk_key : std::string();
  if (!p.attribution) {
    Debug::Log("MyAttribution: no attribution SDK on this platform");
    return;
  }
  if (key.empty()) {
    Debug::LogWarning("MyAttribution: no attribution_sdk_key configured; not connected");
    return;
  }
  p.attribution->Connect(key);
  // Records that Connect was called, not that the SDK confirmed a connection.
  connected_ = true;
}

std::string MyAttribution::Describe() const {
  return fmt::format("connected={}", connected_);
}

}  // namespace qm
