// The text cipher: every UTF-8 text without trailing NULs (the zero padding) encrypts and
// decrypts back to itself, other bytes come back as well-formed UTF-8, and any cipher text either
// decrypts or is refused with a CryptError. The key and IV are the first 64 bytes of the input
// (made printable), so no key is written here.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "persistence/crypt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 64) return 0;
  std::string key_iv(reinterpret_cast<const char*>(data), 64);
  for (char& c : key_iv) c = static_cast<char>('!' + static_cast<uint8_t>(c) % 94);
  qm::Crypt::Configure(std::string_view(key_iv).substr(0, 32),
                       std::string_view(key_iv).substr(32, 32));
  const std::string text(reinterpret_cast<const char*>(data) + 64, size - 64);

  std::string plain = text;
  while (!plain.empty() && plain.back() == '\0') plain.pop_back();
  if (qm::fuzz::IsUtf8(plain)) {
    try {
      const std::string cipher = qm::Crypt::Encrypt(plain);
      const std::string back = qm::Crypt::Decrypt(cipher);
      QM_FUZZ_CHECK(back == plain, "round trip changed the text (" + cipher + ")");
    } catch (const qm::CryptError& e) {
      qm::fuzz::Fail("a text was refused", e.what(), __FILE__, __LINE__);
    }
  }
  // Any other bytes under the same key come back as UTF-8 (U+FFFD for what is ill-formed).
  try {
    const std::string cipher = qm::Crypt::Encrypt(text);
    QM_FUZZ_CHECK(qm::fuzz::IsUtf8(qm::Crypt::Decrypt(cipher)), "ill-formed UTF-8 came back");
  } catch (const qm::CryptError& e) {
    qm::fuzz::Fail("a text was refused", e.what(), __FILE__, __LINE__);
  }
  try {
    (void)qm::Crypt::Decrypt(text);
  } catch (const qm::CryptError& e) {
    QM_FUZZ_CHECK(e.what()[0] != '\0', "a refusal without a reason");
  }
  return 0;
}
