// The game's log facility. Informational lines (Log, LogFormat) are dropped unless verbose logging
// is on (--verbose); warnings and errors always reach stderr. Owns no other state.
#pragma once

#include <fmt/format.h>
#include <string_view>

namespace qm {

class Debug {
 public:
  static void SetVerbose(bool on);
  static bool Verbose();

  static void Log(std::string_view text);
  static void LogWarning(std::string_view text);
  static void LogError(std::string_view text);
  static void LogException(std::string_view what);

  template <class... A>
  static void LogFormat(fmt::format_string<A...> f, A&&... a) {
    if (Verbose()) Log(fmt::format(f, std::forward<A>(a)...));
  }
  template <class... A>
  static void LogWarningFormat(fmt::format_string<A...> f, A&&... a) {
    LogWarning(fmt::format(f, std::forward<A>(a)...));
  }
  template <class... A>
  static void LogErrorFormat(fmt::format_string<A...> f, A&&... a) {
    LogError(fmt::format(f, std::forward<A>(a)...));
  }

  // Tests capture what reached the log: every line that is not dropped also goes to the sink.
  using Sink = void (*)(std::string_view level, std::string_view text);
  static void SetSink(Sink sink);
};

}  // namespace qm
