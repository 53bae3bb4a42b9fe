/*
 * Makes the install cookie once and afterwards returns the stored one. CookieCreate draws three
 * numbers, CookieClearText joins them with the local time and cuts the text out of their Md5Hex
 * digest, and the encrypted result is written to the preferences. A failed step shows as an empty
 * string or a cipher exception; both leave before the write, so a later call tries again.
 */
#include "net/install_check.h"

#include <openssl/evp.h>

#include <chrono>
#include <ctime>
#include <exception>
#include <memory>
#include <random>

#include "engine/debug.h"
#include "engine/engine.h"
#include "persistence/crypt.h"
#include "persistence/save_keys.h"

namespace qm {

std::string InstallCheck::Md5Hex(std::string_view text) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // The chain stops at the first step that fails, and the context is freed on either return.
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), text.data(), text.size()) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) {
    return {};
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: the byte 0x3A adds "3a".
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0xF];
  }
  return out;
}

std::string InstallCheck::CookieClearText(int r1, int r2, int r3, std::string_view time14) {
  const std::string digest = Md5Hex(StringBuilder(r1, r2, r3, time14));
  // The cut below needs 21 characters. An MD5 digest gives 32, so this catches the empty text of a
  // failed digest.
  if (digest.size() < 21) return {};
  return "sm" + digest.substr(1, 20);
}

namespace {
std::string LocalTime14() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  // Fourteen digits and the closing zero take 15 bytes.
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
  return text;
}
}  // namespace

std::string InstallCheck::CookieCreate(Engine& engine) {
  PreferenceStore* prefs = engine.platform().prefs;
  if (!prefs) {
    Debug::LogError("InstallCheck: no preference store; the install cookie cannot be kept");
    return {};
  }
  if (keys::Has(*prefs, keys::kCookie)) return keys::Read(*prefs, keys::kCookie);

  std::random_device seed;
  std::mt19937 rng(seed());
  // Both ends of each range can be drawn, so every number has three digits.
  const int r1 = std::uniform_int_distribution<int>(100, 200)(rng);
  const int r2 = std::uniform_int_distribution<int>(300, 400)(rng);
  const int r3 = std::uniform_int_distribution<int>(500, 600)(rng);
  const std::string clear = CookieClearText(r1, r2, r3, LocalTime14());
  std::string cookie;
  try {
    cookie = Crypt::Encrypt(clear);
  } catch (const std::exception& e) {
    Debug::LogError(std::string("InstallCheck: the install cookie cannot be encrypted: ") +
                    e.what());
    return {};
  }
  // The clear text is tested too, because encrypting an empty text might still give a non-empty
  // cookie.
  if (clear.empty() || cookie.empty()) {
    Debug::LogError("InstallCheck: the install cookie could not be made");
    return {};
  }
  keys::Write(*prefs, keys::kCookie, cookie);
  return cookie;
}

Seq InstallCheck::IEexecution() {
  // Makes the empty body a coroutine, so callers can run it like any other sequence.
  co_return;
}

}  // namespace qm
