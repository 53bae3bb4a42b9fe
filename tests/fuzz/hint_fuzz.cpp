// Hint files: the entry reader. LF and CRLF line ends read alike: a file without carriage returns
// gives the same entries when every line end is made CRLF, and no value keeps the CR of a CRLF.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "net/hint_text_dl.h"

namespace {

qm::HintTextDL Read(std::string_view text) {
  qm::HintTextDL hints;
  hints.stageid = 1;
  hints.DataDeserialize(text);
  return hints;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const qm::HintTextDL lf = Read(text);
  if (text.find('\r') != std::string_view::npos) return 0;
  std::string crlf;
  crlf.reserve(text.size() * 2);
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  const qm::HintTextDL windows = Read(crlf);
  QM_FUZZ_CHECK(windows.datas == lf.datas, "CRLF line ends read differently from LF ones");
  return 0;
}
