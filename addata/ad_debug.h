// The ad subsystem's log: informational lines only while its switch is on (nothing turns it on),
// warnings and errors always, each framed by two lines of asterisks. It writes through the game's
// log (Debug) and keeps no other state.
#pragma once

#include <fmt/format.h>

#include <string_view>

namespace qm {

class AdDebug {
 public:
  static constexpr std::string_view kFrameTop = "***********************Ad***********************";
  static constexpr std::string_view kFrameBottom =
      "************************************************";

  // The informational switch. Starts false; the game never sets it (tests and debugging may).
  static inline bool isad = false;

  // Whether this is a debug build.
  static bool IsEnable();

  static void Log(std::string_view text);
  template <class... A>
  static void LogFormat(fmt::format_string<A...> f, A&&... a) {
    if (isad) Log(fmt::format(f, std::forward<A>(a)...));
  }

  static void LogWarning(std::string_view text);
  static void LogError(std::string_view text);
  static void LogException(std::string_view what);
  template <class... A>
  static void LogWarningFormat(fmt::format_string<A...> f, A&&... a) {
    LogWarning(fmt::format(f, std::forward<A>(a)...));
  }
  template <class... A>
  static void LogErrorFormat(fmt::format_string<A...> f, A&&... a) {
    LogError(fmt::format(f, std::forward<A>(a)...));
  }

  // Kept for callers that break into a debugger or draw a debug line: both do nothing.
  static void Break() {}
  static void DrawLine() {}
};

}  // namespace qm
