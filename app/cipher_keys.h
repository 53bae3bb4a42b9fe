// Where a run's text cipher key and IV come from: the environment, the untracked secrets file, the
// packaged content (git holds empty placeholders there), or a pair made for this install and kept
// in the save folder. It reads and writes only those files and never logs, prints or quotes a key.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/options.h"
#include "loader/problems.h"

namespace qm {

struct CipherKeys {
  enum class Source { Environment, SecretsFile, Packaged, Install };
  std::string key, iv;  // 32 printable ASCII characters each
  Source source = Source::Install;
  std::filesystem::path file;  // where they were read from or stored (empty: the environment)
  std::string warning;         // non-empty: something the player should fix (never a key)
};

// The packaged pair, relative to the content folder: `key` and `iv`, empty in git.
inline constexpr const char* kCipherFile = "config/crypt.yaml";
// The install's own pair, in the save folder.
inline constexpr const char* kInstallCipherFile = "cipher.yaml";

// The pair configured for this run: QUENMORA_CRYPT_KEY and QUENMORA_CRYPT_IV (both or neither),
// else the secrets file ($QUENMORA_SECRETS, which must then exist, else secrets.yaml in the user's
// configuration folder when present; keys `crypt_key` and `crypt_iv`), else the packaged file when
// it holds a pair. `*out` is nullopt when none is configured. False with problems when the one
// found is wrong (a half pair, a wrong length, an unknown key, a malformed file).
bool FindConfiguredCipherKeys(const EnvLookup& env, const std::filesystem::path& content_dir,
                              std::optional<CipherKeys>* out, Problems* problems);

// The pair this install made earlier: `*out` is nullopt when the save folder has none. A damaged
// file is a problem (false), never replaced: the saved install cookie was encrypted with it.
bool ReadInstallCipherKeys(const std::filesystem::path& save_dir, std::optional<CipherKeys>* out,
                           Problems* problems);

// Makes a random pair and stores it in the save folder (which must exist) readable by its owner
// only (mode 0600). False with a problem when it cannot be stored; nothing is left half written.
bool MakeInstallCipherKeys(const std::filesystem::path& save_dir, CipherKeys* out,
                           Problems* problems);

// For the content check: the packaged file holds two empty placeholders or a valid pair.
void CheckPackagedCipherFile(const std::filesystem::path& content_dir, Problems* problems);

}  // namespace qm
