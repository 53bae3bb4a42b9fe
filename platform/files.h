// File access: the app's private writable folder, its cache folder and its read-only packaged data
// folder. Names given here are relative to one of those folders and never leave it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace qm {

class Files {
 public:
  virtual ~Files() = default;
  virtual std::filesystem::path PrivateFolder() const = 0;
  virtual std::filesystem::path CacheFolder() const = 0;
  virtual std::filesystem::path DataFolder() const = 0;
};

// Whole-file helpers used across the game. ReadText gives nullopt when the file cannot be read.
std::optional<std::string> ReadText(const std::filesystem::path& p);
bool WriteText(const std::filesystem::path& p, std::string_view text);
// Writes `bytes` to `p` through a temporary file beside it ("<name>.part", renamed over `p`), so
// the file is replaced whole or not at all. False with the reason in `error`.
bool ReplaceFile(const std::filesystem::path& p, std::string_view bytes, std::string* error);

}  // namespace qm
