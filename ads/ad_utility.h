// The ad switches of the shipped settings asset: whether ads are on, the in-house ad rate and
// whether the player counts as being in Japan. Read-only; the asset's refresh is elsewhere.
#pragma once

#include <cstdint>

namespace qm {

class Engine;

class AdUtility {
 public:
  // "adenable" is "adon".
  static bool IsAd();
  // The integer "vornadrate".
  static int32_t VornAdRate();
  // The system language is Japanese, or "worldisad" is "off".
  static bool IsJapan(Engine& engine);
};

}  // namespace qm
