// The JSON lists of names (the content server's list answer): every name kept is printable ASCII
// without '/' or '\\' and not "." or "..", since names become file names and addresses; a
// refused answer says why and keeps the list.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "net/json_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qm::JsonCheck check;
  const std::string_view value(reinterpret_cast<const char*>(data), size);
  std::string why;
  if (!check.StringShaping(value, &why)) {
    QM_FUZZ_CHECK(!why.empty(), "a refused answer gave no reason");
    QM_FUZZ_CHECK(check.Data().empty(), "a refused answer changed the list");
    return 0;
  }
  for (const auto& name : check.Data()) {
    QM_FUZZ_CHECK(!name.empty() && name != "." && name != "..", "kept \"" + name + "\"");
    for (char c : name)
      QM_FUZZ_CHECK(c > ' ' - 1 && c < 127 && c != '/' && c != '\\', "kept \"" + name + "\"");
  }
  return 0;
}
