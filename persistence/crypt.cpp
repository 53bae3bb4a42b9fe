/*
 * Stores preferences with both names and values encrypted, as Base64 over a Rijndael cipher in CBC
 * mode. One process-wide state holds the cipher, the IV and the attached store; Configure or
 * LoadConfig and then Attach must come before any read or write of a preference, while Encrypt and
 * Decrypt need only the cipher. Writing encrypts the name and the value separately; reading
 * encrypts the name again to find the entry, then decrypts, repairs and trims the value. Failures
 * are raised as CryptError with a kind.
 */
#include "persistence/crypt.h"

#include <fmt/format.h>
#include <fmt/std.h>
#include <yaml-cpp/yaml.h>

#include <array>
#include <charconv>
#include <optional>
#include <system_error>

#include "engine/debug.h"
#include "persistence/base64.h"
#include "persistence/rijndael.h"
#include "persistence/yaml_limits.h"
#include "platform/prefs.h"

namespace qm {
namespace {

// Also the length of the IV and the unit that cipher text must divide into.
constexpr std::size_t kBlockBytes = 32;
constexpr std::size_t kKeyBytes = 32;

// The presence of the cipher is what marks the state as configured; the IV has meaning only
// alongside it. The store is a plain pointer that this state does not own.
struct CryptState {
  std::optional<Rijndael> cipher;
  std::array<uint8_t, kBlockBytes> iv{};
  PreferenceStore* store = nullptr;
};

// Built on first use, so it is ready even for calls made while other statics are being
// initialised.
CryptState& State() {
  static CryptState state;
  return state;
}

std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Checks a configuration text without ever quoting it: errors name only the field.
void CheckConfigText(std::string_view text, const char* field) {
  // The exact length also guarantees that the IV fits its fixed array when Configure copies it.
  if (text.size() != kKeyBytes) {
    throw CryptError(CryptError::Kind::BadConfig,
                     fmt::format("cipher {} is {} characters; it must be exactly {} ASCII "
                                 "characters",
                                 field, text.size(), kKeyBytes));
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c > 0x7e) {
      throw CryptError(CryptError::Kind::BadConfig,
                       fmt::format("cipher {}: character {} is not printable ASCII", field, i + 1));
    }
  }
}

const CryptState& Ready() {
  const CryptState& s = State();
  if (!s.cipher) {
    throw CryptError(CryptError::Kind::NotConfigured,
                     "Crypt is not configured: call Crypt::Configure or Crypt::LoadConfig first");
  }
  return s;
}

// The cipher is checked before the store, so with neither set up the caller gets NotConfigured
// rather than NoStore.
PreferenceStore& Store() {
  Ready();
  PreferenceStore* store = State().store;
  if (!store) {
    throw CryptError(CryptError::Kind::NoStore,
                     "Crypt has no preference store: call Crypt::Attach first");
  }
  return *store;
}

// These three bytes are U+FFFD in UTF-8.
void AppendReplacement(std::string& out) {
  out += "\xEF\xBF\xBD";
}

// Copies well-formed UTF-8 through and replaces each maximal ill-formed subsequence by U+FFFD.
std::string SanitizeUtf8(std::span<const uint8_t> in) {
  std::string out;
  // Only a starting size: a replaced byte grows to three, so the result can become longer than the
  // input.
  out.reserve(in.size());
  std::size_t i = 0;
  while (i < in.size()) {
    const uint8_t lead = in[i];
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    int length = 0;
    // The limits for the second byte depend on the lead byte; later bytes use the full 0x80 to
    // 0xBF range.
    uint8_t second_lo = 0x80, second_hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) second_lo = 0xA0;  // no overlong forms
      if (lead == 0xED) second_hi = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) second_lo = 0x90;  // no overlong forms
      if (lead == 0xF4) second_hi = 0x8F;  // nothing above U+10FFFF
    }
    if (length == 0) {  // a continuation byte or a byte that never starts a character
      AppendReplacement(out);
      ++i;
      continue;
    }
    // Counts the bytes that fit so far, the lead included. For E2 82 41 it stops at 2: one
    // replacement is written, and the 41 is then read afresh as "A" instead of being swallowed.
    int good = 1;
    while (good < length && i + good < in.size()) {
      const uint8_t b = in[i + good];
      const uint8_t lo = good == 1 ? second_lo : 0x80;
      const uint8_t hi = good == 1 ? second_hi : 0xBF;
      if (b < lo || b > hi) break;
      ++good;
    }
    if (good == length) {
      out.append(reinterpret_cast<const char*>(in.data() + i), length);
    } else {
      AppendReplacement(out);
    }
    // At least 1, because the lead is counted, so the loop always moves on.
    i += good;
  }
  return out;
}

// Accepts an optional single sign and decimal digits with nothing around them: "+7" and "-7" pass,
// "12x" and " 7" do not. The messages name the preference but do not quote the stored value.
int32_t ParseInt(std::string_view key, const std::string& text) {
  std::string_view digits = text;
  // from_chars does not accept a leading '+', so it is taken off first.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  int32_t value = 0;
  const char* first = digits.data();
  const char* last = digits.data() + digits.size();
  const auto [end, ec] = std::from_chars(first, last, value, 10);
  // from_chars accepts a leading '-'; "+-5" must still fail.
  const bool signed_twice = text.size() != digits.size() && !digits.empty() && digits[0] == '-';
  if (text.empty()) {
    throw CryptError(CryptError::Kind::BadInteger,
                     fmt::format("Crypt.GetInt(\"{}\"): no value, not a decimal integer", key));
  }
  if (ec == std::errc::result_out_of_range) {
    throw CryptError(CryptError::Kind::BadInteger,
                     fmt::format("Crypt.GetInt(\"{}\"): value is outside the 32-bit range", key));
  }
  // Comparing the end catches trailing characters: for "12x" parsing succeeds with 12 but stops
  // before the "x".
  if (ec != std::errc() || end != last || signed_twice) {
    throw CryptError(
        CryptError::Kind::BadInteger,
        fmt::format("Crypt.GetInt(\"{}\"): stored value is not a decimal integer", key));
  }
  return value;
}

}  // namespace

void Crypt::Configure(std::string_view key, std::string_view iv) {
  // Both texts are checked before the state is touched, so a refused pair leaves the earlier
  // cipher and IV in place.
  CheckConfigText(key, "key");
  CheckConfigText(iv, "IV");
  CryptState& s = State();
  s.cipher.emplace(Bytes(key), kBlockBytes);
  std::copy(iv.begin(), iv.end(), s.iv.begin());
  Debug::Log("Crypt: cipher configured");
}

void Crypt::LoadConfig(const std::filesystem::path& file) {
  // Throws every time, so the code after each call can rely on the condition it tested.
  auto fail = [&](const std::string& why) {
    throw CryptError(CryptError::Kind::BadConfig, fmt::format("{}: {}", file.string(), why));
  };
  // The error_code form keeps a file system error from escaping as another exception type; it is
  // reported as a missing file instead.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) fail("no such file");

  const YamlFileText text = ReadYamlFile(file);
  if (text.refusal)
    fail(text.refusal->line > 0
             ? fmt::format("line {}: {}", text.refusal->line, text.refusal->message)
             : text.refusal->message);
  YAML::Node root;
  try {
    // ParserException derives from Exception, so it must be caught first to keep the position.
    // yaml-cpp counts lines and columns from 0, hence the + 1.
    root = YAML::Load(text.text);
  } catch (const YAML::ParserException& e) {
    fail(fmt::format("line {}, column {}: {}", e.mark.line + 1, e.mark.column + 1, e.msg));
  } catch (const YAML::Exception& e) {
    fail(fmt::format("cannot read: {}", e.msg));
  }
  if (!root.IsMap()) fail("expected a mapping with 'key' and 'iv'");

  auto field = [&](const char* name) -> std::string {
    const YAML::Node node = root[name];
    if (!node) fail(fmt::format("missing '{}'", name));
    if (!node.IsScalar()) fail(fmt::format("'{}' must be a text", name));
    // The scalar is taken as written, so a value made up only of digits is still handled as text.
    return node.Scalar();
  };
  const std::string key = field("key");
  const std::string iv = field("iv");
  try {
    Configure(key, iv);
  } catch (const CryptError& e) {
    // Raised again so that the message also names the file; the kind stays BadConfig.
    fail(e.what());
  }
  Debug::LogFormat("Crypt: key and IV loaded from {}", file);
}

void Crypt::Attach(PreferenceStore* store) {
  // Only the pointer is kept, so the store has to outlive its use here. Attaching null makes the
  // preference calls raise NoStore.
  State().store = store;
}

// Clears the store as well as the cipher, so both Configure and Attach are needed before
// preferences can be used again.
void Crypt::Reset() {
  State().cipher.reset();
  State().iv.fill(0);
  State().store = nullptr;
}

bool Crypt::Configured() {
  return State().cipher.has_value();
}

std::string Crypt::Encrypt(std::string_view text) {
  const CryptState& s = Ready();
  // The same IV is used for every call, so equal texts give equal results under one configuration.
  // The look-ups by encrypted name depend on this.
  return Base64Encode(s.cipher->EncryptCbc(Bytes(text), s.iv));
}

std::string Crypt::Decrypt(std::string_view cipher_text) {
  const CryptState& s = Ready();
  std::string problem;
  const std::optional<std::vector<uint8_t>> bytes = Base64Decode(cipher_text, &problem);
  if (!bytes) throw CryptError(CryptError::Kind::BadBase64, "Crypt.Decrypt: " + problem);
  // CBC works on whole blocks: 64 bytes pass, 40 are refused before they reach the cipher.
  if (bytes->size() % kBlockBytes != 0) {
    throw CryptError(CryptError::Kind::BadBlockLength,
                     fmt::format("Crypt.Decrypt: cipher text is {} bytes, not a whole number of "
                                 "{}-byte blocks",
                                 bytes->size(), kBlockBytes));
  }
  std::string text = SanitizeUtf8(s.cipher->DecryptCbc(*bytes, s.iv));
  // NUL bytes at the end are cut off as fill, so a text that itself ended in NULs comes back
  // without them; one made only of NULs becomes empty.
  const std::size_t end = text.find_last_not_of('\0');
  text.resize(end == std::string::npos ? 0 : end + 1);
  return text;
}

void Crypt::SetString(std::string_view key, std::string_view value) {
  PreferenceStore& store = Store();
  // The name is encrypted too, so entries written under one key and IV are not found by name after
  // either is changed.
  store.SetString(Encrypt(key), Encrypt(value));
}

void Crypt::SetInt(std::string_view key, int32_t value) {
  // Kept as decimal text, so GetString can read the same entry and GetInt parses it back.
  SetString(key, fmt::format("{}", value));
}

bool Crypt::HasKey(std::string_view key) {
  PreferenceStore& store = Store();
  return store.HasKey(Encrypt(key));
}

std::string Crypt::GetString(std::string_view key, std::string_view def) {
  PreferenceStore& store = Store();
  const std::string stored_key = Encrypt(key);
  // The default stands in only for an absent entry; one that is present but cannot be decoded
  // raises an error.
  if (!store.HasKey(stored_key)) return std::string(def);
  return Decrypt(store.GetString(stored_key));
}

std::string Crypt::GetString(std::string_view key) {
  return GetString(key, "");
}

int32_t Crypt::GetInt(std::string_view key, int32_t def) {
  PreferenceStore& store = Store();
  const std::string stored_key = Encrypt(key);
  // As in GetString, the default covers absence only: a stored text that is not an integer raises
  // BadInteger.
  if (!store.HasKey(stored_key)) return def;
  return ParseInt(key, Decrypt(store.GetString(stored_key)));
}

int32_t Crypt::GetInt(std::string_view key) {
  // An absent entry arrives here as an empty text, so this form raises BadInteger where the
  // two-argument form would return its default.
  return ParseInt(key, GetString(key));
}

std::string Crypt::GetRaw(std::string_view key) {
  PreferenceStore& store = Store();
  // The value is returned as stored, without decryption; only the name is encrypted for the
  // look-up.
  return store.GetString(Encrypt(key));
}

}  // namespace qm
