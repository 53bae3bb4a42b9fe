/*
 * Finds, checks, makes and stores the key and IV pair of the text cipher. FindConfiguredCipherKeys
 * tries the environment, then a secrets file, then the packaged file, and ends at the first source
 * that holds a pair or is wrong. Pairs kept in files are parsed by ReadPairFile, whose arguments
 * set the two names and whether an empty pair is accepted. Finding no pair is a success that
 * leaves the result nullopt; false means problems were added. The caller's problem list may
 * already hold entries, so functions compare its size with the size they started from.
 */
#include "app/cipher_keys.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>
#include <yaml-cpp/yaml.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "app/service_config_file.h"
#include "engine/debug.h"
#include "persistence/yaml_limits.h"

namespace qm {
namespace fs = std::filesystem;

namespace {

// Also the number of random bytes RandomPairText draws, one for each character.
constexpr size_t kPairChars = 32;

// Why `text` cannot be a key or an IV; empty when it can. Never quotes the text.
std::string PairTextProblem(const std::string& text) {
  // The size is in bytes, so an accented letter in UTF-8 counts as two or more.
  if (text.size() != kPairChars)
    return fmt::format("is {} characters; it must be exactly {} printable ASCII characters",
                       text.size(), kPairChars);
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Space (0x20) through tilde (0x7e) pass. Only the position is reported, counted from 1, so
    // the message gives away nothing of the key.
    if (c < 0x20 || c > 0x7e) return fmt::format("character {} is not printable ASCII", i + 1);
  }
  return "";
}

// Reads a file of two texts named `key_name` and `iv_name`. With `allow_empty`, both empty means
// "no pair here" (`*out` stays nullopt). Every problem names `shown` and the line.
bool ReadPairFile(const fs::path& file, const std::string& shown, const char* key_name,
                  const char* iv_name, bool allow_empty, std::optional<CipherKeys>* out,
                  Problems* problems) {
  const size_t start = problems->size();
  auto add = [&](int line, std::string why) { problems->push_back({shown, line, std::move(why)}); };
  const YamlFileText text = ReadYamlFile(file);
  if (text.refusal) {
    add(text.refusal->line, text.refusal->message);
    return false;
  }
  YAML::Node root;
  try {
    root = YAML::Load(text.text);
  } catch (const YAML::ParserException& e) {
    // The parser's message may quote the text near the mistake; only its place is given.
    add(e.mark.line + 1, "not a YAML mapping of two texts (check quotes and colons)");
    return false;
  } catch (const YAML::Exception&) {
    add(0, "cannot read the file");
    return false;
  }
  if (!root.IsMap()) {
    add(root.IsNull() ? 0 : root.Mark().line + 1,
        fmt::format("expected a mapping with '{}' and '{}'", key_name, iv_name));
    return false;
  }
  // The optionals keep "missing" apart from "given but empty", which the allow_empty case needs.
  std::optional<std::string> key, iv;
  int key_line = 0, iv_line = 0;
  std::set<std::string> seen;
  for (const auto& kv : root) {
    const int line = kv.first.Mark().line + 1;
    const std::string name = kv.first.IsScalar() ? kv.first.Scalar() : "";
    if (name != key_name && name != iv_name) {
      // Not quoted: a key written in the wrong place must not reach a message.
      add(line, fmt::format("an unknown key (the keys are '{}' and '{}')", key_name, iv_name));
      continue;
    }
    // Iterating the mapping yields repeated names too, so without this set the later value would
    // silently win.
    if (!seen.insert(name).second) {
      add(line, fmt::format("'{}' is given twice", name));
      continue;
    }
    if (!kv.second.IsNull() && !kv.second.IsScalar()) {
      add(line, fmt::format("'{}' must be a text", name));
      continue;
    }
    // A bare `key:` parses as null and is taken as an empty text, the same as `key: ""`.
    const std::string text = kv.second.IsNull() ? "" : kv.second.Scalar();
    (name == key_name ? key : iv) = text;
    (name == key_name ? key_line : iv_line) = line;
  }
  // Stops before the missing-name checks, so a misspelled name is reported once as unknown and not
  // a second time as missing.
  if (problems->size() != start) return false;
  if (!key) add(0, fmt::format("'{}' is missing", key_name));
  if (!iv) add(0, fmt::format("'{}' is missing", iv_name));
  if (problems->size() != start) return false;
  // Both must be empty. With only one filled in, the other goes on to the length check and is
  // reported as 0 characters.
  if (allow_empty && key->empty() && iv->empty()) return true;
  if (const std::string why = PairTextProblem(*key); !why.empty())
    add(key_line, fmt::format("'{}' {}", key_name, why));
  if (const std::string why = PairTextProblem(*iv); !why.empty())
    add(iv_line, fmt::format("'{}' {}", iv_name, why));
  if (problems->size() != start) return false;
  // The source keeps its default here; the callers that return the pair set it.
  CipherKeys keys;
  keys.key = std::move(*key);
  keys.iv = std::move(*iv);
  keys.file = file;
  *out = std::move(keys);
  return true;
}

// A file that others than its owner may read.
bool ReadableByOthers(const fs::path& file) {
  struct stat st {};
  // Tests every group and other permission bit, not just read: 0600 passes, 0640 and 0610 are
  // reported. When stat fails the answer is false, so no warning is given.
  return ::stat(file.c_str(), &st) == 0 && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0;
}

bool FromEnvironment(const EnvLookup& env, std::optional<CipherKeys>* out, Problems* problems) {
  // A variable set to an empty text counts as unset, so a key beside an empty IV is a half pair.
  auto value = [&](const char* name) {
    const std::optional<std::string> v = env(name);
    return v && !v->empty() ? v : std::nullopt;
  };
  const std::optional<std::string> key = value("QUENMORA_CRYPT_KEY");
  const std::optional<std::string> iv = value("QUENMORA_CRYPT_IV");
  // True with `*out` untouched tells the caller to look in the next source.
  if (!key && !iv) return true;
  const size_t start = problems->size();
  if (!key || !iv) {
    problems->push_back({key ? "QUENMORA_CRYPT_IV" : "QUENMORA_CRYPT_KEY", 0,
                         "is not set: the cipher's key and IV are set together or not at all"});
    return false;
  }
  if (const std::string why = PairTextProblem(*key); !why.empty())
    problems->push_back({"QUENMORA_CRYPT_KEY", 0, why});
  if (const std::string why = PairTextProblem(*iv); !why.empty())
    problems->push_back({"QUENMORA_CRYPT_IV", 0, why});
  if (problems->size() != start) return false;
  *out = CipherKeys{*key, *iv, CipherKeys::Source::Environment, {}, {}};
  return true;
}

// Returns nullopt both when there is no secrets file and when the named one does not exist. Only
// the second adds a problem, which is how the caller tells them apart.
std::optional<fs::path> SecretsFile(const EnvLookup& env, Problems* problems) {
  if (auto named = env("QUENMORA_SECRETS"); named && !named->empty()) {
    std::error_code ec;
    if (!fs::is_regular_file(*named, ec)) {
      problems->push_back({*named, 0, "no such file (named by QUENMORA_SECRETS)"});
      return std::nullopt;
    }
    return fs::path(*named);
  }
  if (const auto dir = UserConfigDir(env)) {
    std::error_code ec;
    if (fs::exists(*dir / "secrets.yaml", ec)) return *dir / "secrets.yaml";
  }
  return std::nullopt;
}

// 32 characters of [A-Za-z0-9-_] from the system's random source (64 symbols: every byte maps to
// one without bias).
bool RandomPairText(std::string* out) {
  static constexpr char kSymbols[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  unsigned char bytes[kPairChars];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return false;
  out->clear();
  // The mask keeps the low six bits: byte 200 gives index 8, which is 'I'. Each symbol is reached
  // by exactly four of the 256 byte values.
  for (unsigned char b : bytes) out->push_back(kSymbols[b & 63]);
  return true;
}

}  // namespace

bool FindConfiguredCipherKeys(const EnvLookup& env, const fs::path& content_dir,
                              std::optional<CipherKeys>* out, Problems* problems) {
  out->reset();
  if (!FromEnvironment(env, out, problems)) return false;
  if (*out) {
    Debug::Log("cipher: key and IV from the environment");
    return true;
  }
  const size_t start = problems->size();
  if (const auto secrets = SecretsFile(env, problems)) {
    // Empty texts are refused here, unlike in the packaged file, where they mean no pair is
    // configured.
    if (!ReadPairFile(*secrets, secrets->string(), "crypt_key", "crypt_iv", false, out, problems))
      return false;
    (*out)->source = CipherKeys::Source::SecretsFile;
    if (ReadableByOthers(*secrets))
      (*out)->warning =
          fmt::format("{}: other users can read this secrets file; make it yours only (chmod 600)",
                      secrets->string());
    Debug::LogFormat("cipher: key and IV from {}", secrets->string());
    return true;
  }
  // A secrets file that was named but not found ends the search instead of falling back to the
  // packaged pair.
  if (problems->size() != start) return false;
  const fs::path packaged = content_dir / kCipherFile;
  if (!ReadPairFile(packaged, kCipherFile, "key", "iv", true, out, problems)) return false;
  if (*out) {
    (*out)->source = CipherKeys::Source::Packaged;
    Debug::LogFormat("cipher: key and IV from {}", packaged.string());
  }
  return true;
}

bool ReadInstallCipherKeys(const fs::path& save_dir, std::optional<CipherKeys>* out,
                           Problems* problems) {
  out->reset();
  const fs::path file = save_dir / kInstallCipherFile;
  std::error_code ec;
  if (!fs::exists(file, ec)) return true;
  const size_t start = problems->size();
  if (!ReadPairFile(file, file.string(), "key", "iv", false, out, problems)) {
    // Starts at `start` so that the hint is added only to this file's problems.
    for (size_t i = start; i < problems->size(); ++i)
      (*problems)[i].message +=
          " (this install's own cipher key: the save's install cookie was encrypted with it; "
          "delete the file only to start without that cookie)";
    return false;
  }
  (*out)->source = CipherKeys::Source::Install;
  Debug::LogFormat("cipher: this install's own key and IV from {}", file.string());
  return true;
}

bool MakeInstallCipherKeys(const fs::path& save_dir, CipherKeys* out, Problems* problems) {
  const fs::path file = save_dir / kInstallCipherFile;
  auto fail = [&](const std::string& why) {
    problems->push_back({file.string(), 0, why});
    return false;
  };
  CipherKeys keys;
  if (!RandomPairText(&keys.key) || !RandomPairText(&keys.iv))
    return fail("cannot make a cipher key: the system's random source failed");
  const std::string text = fmt::format(
      "# The text cipher's key and IV made for this install, because none was configured\n"
      "# (docs/configuration.md). The install cookie in this save folder was encrypted with\n"
      "# them: keep this file with the save. Readable by its owner only.\n"
      "key: \"{}\"\niv: \"{}\"\n",
      keys.key, keys.iv);
  // Written beside, then linked into place: the file appears whole or not at all, and a file
  // another run made meanwhile is not replaced.
  const fs::path temp = save_dir / fmt::format("{}.new-{}", kInstallCipherFile, ::getpid());
  ::unlink(temp.c_str());
  // O_EXCL makes the open fail if anything has the name again after the unlink. The mode is given
  // at creation, so the key is never on disk with wider permissions.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return fail(fmt::format("cannot write: {}", std::strerror(errno)));
  // A short write counts as a failure.
  bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // fsync and close stand left of && so that they run even after an earlier failure; the other way
  // round, a failed write would leave the descriptor open. Syncing before the link keeps the final
  // name from pointing at data that has not reached the disk.
  written = ::fsync(fd) == 0 && written;
  written = ::close(fd) == 0 && written;
  if (!written) {
    ::unlink(temp.c_str());
    return fail("cannot write the whole file");
  }
  const int linked = ::link(temp.c_str(), file.c_str());
  // Saved at once, because the unlink below may change errno.
  const int link_errno = errno;
  ::unlink(temp.c_str());
  if (linked != 0) {
    if (link_errno == EEXIST) {  // another run on this save made one first: use that one
      std::optional<CipherKeys> theirs;
      // The other run's file must read as a valid pair. The pair made here is dropped, so both
      // runs use the same one.
      if (!ReadInstallCipherKeys(save_dir, &theirs, problems) || !theirs) return false;
      *out = std::move(*theirs);
      return true;
    }
    return fail(fmt::format("cannot write: {}", std::strerror(link_errno)));
  }
  // Syncs the folder so that the new name itself survives a crash. This is best effort: the pair
  // is returned even if the folder cannot be opened.
  if (const int dir = ::open(save_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  keys.source = CipherKeys::Source::Install;
  keys.file = file;
  *out = std::move(keys);
  Debug::LogFormat("cipher: made this install's own key and IV in {}", file.string());
  return true;
}

// The pair read is discarded; the result is whatever was added to `problems`.
void CheckPackagedCipherFile(const fs::path& content_dir, Problems* problems) {
  std::optional<CipherKeys> keys;
  ReadPairFile(content_dir / kCipherFile, kCipherFile, "key", "iv", true, &keys, problems);
}

}  // namespace qm
