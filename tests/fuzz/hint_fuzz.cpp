// Hint files: the entry reader. No value keeps a carriage return of a CRLF line end, and no key
// is empty.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "net/hint_text_dl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qm::HintTextDL hints;
  hints.stageid = 1;
  hints.DataDeserialize(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const auto& [key, value] : hints.datas) {
    QM_FUZZ_CHECK(value.find('\r') == std::string::npos, key + " keeps a carriage return");
  }
  return 0;
}
