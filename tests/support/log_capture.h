// Collects the lines that reach the game's log while it is alive, as "level: text". With
// `verbose`, informational lines are kept too. One at a time: it owns the log's sink.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/debug.h"

namespace qm::test {

class LogCapture {
 public:
  explicit LogCapture(bool verbose = false) : was_verbose_(Debug::Verbose()) {
    lines().clear();
    if (verbose) Debug::SetVerbose(true);
    Debug::SetSink([](std::string_view level, std::string_view text) {
      lines().push_back(std::string(level) + ": " + std::string(text));
    });
  }
  ~LogCapture() {
    Debug::SetSink(nullptr);
    Debug::SetVerbose(was_verbose_);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  static std::vector<std::string>& lines() {
    static std::vector<std::string> captured;
    return captured;
  }

 private:
  bool was_verbose_;
};

}  // namespace qm::test
