// Base64: any bytes encode and decode back to themselves, and any text the decoder accepts
// encodes back to a text of the same length that decodes to the same bytes (the decoder may
// accept unused low bits that are not zero, as RFC 4648 allows).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "persistence/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const std::string encoded = qm::Base64Encode(bytes);
  QM_FUZZ_CHECK(encoded.size() == (size + 2) / 3 * 4, "encoded length " + encoded);
  const auto back = qm::Base64Decode(encoded);
  QM_FUZZ_CHECK(back && std::equal(back->begin(), back->end(), bytes.begin(), bytes.end()),
                "round trip of " + encoded);

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string problem;
  if (const auto decoded = qm::Base64Decode(text, &problem)) {
    const std::string again = qm::Base64Encode(*decoded);
    QM_FUZZ_CHECK(again.size() == text.size(), "re-encoded as " + again);
    QM_FUZZ_CHECK(qm::Base64Decode(again) == decoded, "re-encoded as " + again);
  } else {
    QM_FUZZ_CHECK(!problem.empty(), "a refused text gave no reason");
  }
  return 0;
}
