// The settings loader's own log switch: console-like operations that write only while `isenable`
// is true. Nothing sets it, so in the game nothing is written. It owns no other state.
#pragma once

#include <string_view>

namespace qm {

class XMLDebug {
 public:
  // Starts false; the game never sets it (tests and a developer may).
  static inline bool isenable = false;
  // Answers true whatever the switch says (callers ask it before building costly texts).
  static bool IsEnable() { return true; }

  static void Log(std::string_view text);
  static void LogWarning(std::string_view text);
  static void LogWarningFormat(std::string_view text) { LogWarning(text); }
  static void LogError(std::string_view text);
  static void LogException(std::string_view what);
  // Never write, whatever the switch says.
  static void LogFormat(std::string_view) {}
  static void Break() {}
  static void DrawLine() {}
};

}  // namespace qm
