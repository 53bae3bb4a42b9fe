/*
 * Passes messages on to the engine's Debug while the shared isenable switch is true, and drops
 * them otherwise; the caller has already built the text by then.
 */
#include "net/xml_debug.h"

#include "engine/debug.h"

namespace qm {

void XMLDebug::Log(std::string_view text) {
  if (isenable) Debug::Log(text);
}

void XMLDebug::LogWarning(std::string_view text) {
  if (isenable) Debug::LogWarning(text);
}

void XMLDebug::LogError(std::string_view text) {
  if (isenable) Debug::LogError(text);
}

void XMLDebug::LogException(std::string_view what) {
  if (isenable) Debug::LogException(what);
}

}  // namespace qm
