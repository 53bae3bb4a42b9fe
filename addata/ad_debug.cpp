#include "addata/ad_debug.h"

#include "engine/debug.h"

namespace qm {

bool AdDebug::IsEnable() {
#ifdef NDEBUG
  return false;
#else
  return true;
#endif
}

void AdDebug::Log(std::string_view text) {
  // Passed on as the game's own informational line, so --verbose decides as well.
  if (isad) Debug::Log(text);
}

void AdDebug::LogWarning(std::string_view text) {
  Debug::LogWarning(kFrameTop);
  Debug::LogWarning(text);
  Debug::LogWarning(kFrameBottom);
}

void AdDebug::LogError(std::string_view text) {
  Debug::LogError(kFrameTop);
  Debug::LogError(text);
  Debug::LogError(kFrameBottom);
}

void AdDebug::LogException(std::string_view what) {
  Debug::LogError(kFrameTop);
  Debug::LogException(what);
  Debug::LogError(kFrameBottom);
}

}  // namespace qm
