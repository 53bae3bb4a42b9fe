/*
 * Reads the settings on each call and keeps no copy; IsJapan also asks the host, and without a
 * host the setting alone decides.
 */
#include "ads/ad_utility.h"

#include "engine/engine.h"
#include "persistence/vorn_data.h"
#include "platform/host.h"

namespace qm {

bool AdUtility::IsAd() {
  return VornData::GetString("adenable") == "adon";
}

int32_t AdUtility::VornAdRate() {
  return VornData::GetInt("vornadrate");
}

bool AdUtility::IsJapan(Engine& engine) {
  const Host* host = engine.platform().host;
  const bool japanese = host && host->Facts().system_language == "ja";
  return japanese || VornData::GetString("worldisad") == "off";
}

}  // namespace qm
