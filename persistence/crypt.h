// The text cipher (Rijndael, 256-bit block and key, CBC, zero padding, Base64 text) and the
// encrypted key-value operations on the preference store. Process-wide and static; it holds the
// configured key and IV and a non-owning pointer to the attached store, nothing else.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qm {

class PreferenceStore;

// Every failure of Crypt. The message says what is wrong; it never contains the key or the IV.
class CryptError : public std::runtime_error {
 public:
  enum class Kind {
    NotConfigured,   // an operation before Configure / LoadConfig
    BadConfig,       // key or IV not 32 ASCII characters, or an unreadable configuration file
    NoStore,         // a store operation before Attach
    BadBase64,       // Decrypt input is not standard Base64
    BadBlockLength,  // Decrypt input is not a whole number of 32-byte blocks
    BadInteger,      // GetInt of a value that is not a decimal 32-bit integer
  };
  CryptError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

class Crypt {
 public:
  // Sets the cipher's key and IV: exactly 32 printable ASCII characters each, else BadConfig.
  // Replaces any earlier configuration.
  static void Configure(std::string_view key, std::string_view iv);
  // Reads `key` and `iv` from a YAML file and configures with them. Errors name the file.
  static void LoadConfig(const std::filesystem::path& file);
  // The store the Set/Get/Has operations use; not owned, must outlive its use. nullptr detaches.
  static void Attach(PreferenceStore* store);
  // Forgets the configuration and the store (the state before start-up).
  static void Reset();
  static bool Configured();

  // Base64 of the UTF-8 bytes of the text, zero-padded to whole blocks and encrypted.
  // "" encrypts to "".
  static std::string Encrypt(std::string_view text);
  // The plain text of an Encrypt result, trailing NULs removed. Throws BadBase64 or
  // BadBlockLength. Bytes that are not well-formed UTF-8 (a wrong key, a damaged store) come
  // back as U+FFFD, one per maximal ill-formed subsequence, as UTF-8 decoders conventionally do.
  static std::string Decrypt(std::string_view cipher_text);

  // Stores Encrypt(value) under Encrypt(key).
  static void SetString(std::string_view key, std::string_view value);
  static void SetInt(std::string_view key, int32_t value);
  static bool HasKey(std::string_view key);
  // Decrypt of the stored text, or `def` if Encrypt(key) is missing.
  static std::string GetString(std::string_view key, std::string_view def);
  // Decrypt of the stored text; a missing key gives "".
  static std::string GetString(std::string_view key);
  // The stored value as a decimal integer ("-12", "+7"; no spaces), or `def` if missing.
  // A present value that is not such an integer throws BadInteger.
  static int32_t GetInt(std::string_view key, int32_t def);
  // As above, but a missing key also throws BadInteger.
  static int32_t GetInt(std::string_view key);
  // The stored cipher text itself, or "" if Encrypt(key) is missing.
  static std::string GetRaw(std::string_view key);
};

}  // namespace qm
