// The install cookie: an encrypted, random-looking token made once per installation on request and
// kept in the preference store under "クッキー"; the reports send it as "hash". Nothing in the game
// makes it by itself. The install check proper does nothing on this platform.
#pragma once

#include <string>
#include <string_view>

#include "engine/sequence.h"
#include "persistence/public_method.h"

namespace qm {

class Engine;

class InstallCheck {
 public:
  static inline bool IsDone = false;     // cleared by RequestWWWFaild
  static inline bool IsTimeout = false;  // set by its time-out watcher (none runs here)

  // The stored cookie, made first if there is none: "sm" + 20 hexadecimal characters of an MD5
  // digest, encrypted with Crypt::Encrypt and stored. Returns what is stored (the encrypted
  // form). Empty, with an error logged, when there is no preference store or the cipher is not
  // configured: nothing is stored in the clear.
  static std::string CookieCreate(Engine& engine);
  // The clear text of a cookie made from these parts: MD5 of r1 r2 r3 and the 14-digit local time
  // "yyyyMMddHHmmss", concatenated in decimal; 20 hexadecimal characters from its second one, after
  // "sm".
  static std::string CookieClearText(int r1, int r2, int r3, std::string_view time14);
  // The lowercase hexadecimal MD5 digest of the bytes of `text`.
  static std::string Md5Hex(std::string_view text);

  // Timed: the install check; it ends at once.
  static Seq IEexecution();
  // The text forms of the values, concatenated in order.
  template <class... A>
  static std::string StringBuilder(const A&... values) {
    return PublicMethod::StringBuild(values...);
  }
  static void RequestWWWFaild() { IsDone = false; }
};

}  // namespace qm
