// Walkthrough scripts: the parser. Every error names a line of the script, and a script it
// accepts holds at most one command per line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "automation/script.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const long lines = std::count(text.begin(), text.end(), '\n') + 1;
  qm::Script script;
  script.file = "fuzz.txt";
  const auto errors = qm::ParseScript(text, script);
  for (const auto& e : errors) {
    QM_FUZZ_CHECK(e.line >= 1 && e.line <= lines,
                  "error at line " + std::to_string(e.line) + ": " + e.message);
    QM_FUZZ_CHECK(!e.message.empty(), "an error without a message");
  }
  if (errors.empty())
    QM_FUZZ_CHECK(static_cast<long>(script.commands.size()) <= lines,
                  std::to_string(script.commands.size()) + " commands");
  return 0;
}
