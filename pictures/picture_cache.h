// The disk cache of rendered pictures: one checked file per SVG hash and pixel size; an entry that
// does not match in every respect is ignored (and rewritten by the next Store). Holds nothing in
// memory; knows nothing of SVG or SDL.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace qm {

// An entry is <dir>/<hash>-<w>x<h>.px: a header (format tag, hash, w, h, a checksum of the pixels)
// and the straight ARGB pixels. Writes go to a temporary file renamed into place, so a reader sees
// a whole entry or none.
class PictureCache {
 public:
  // `dir` empty: a cache that keeps nothing.
  explicit PictureCache(std::filesystem::path dir = {}) : dir_(std::move(dir)) {}
  // $XDG_CACHE_HOME/quenmora/pictures, else $HOME/.cache/quenmora/pictures; empty without either.
  static std::filesystem::path DefaultDir();

  bool enabled() const { return !dir_.empty(); }
  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path EntryPath(uint64_t hash, int w, int h) const;

  // The pixels stored for this key, or nothing (no entry, or one that is damaged or not this key).
  std::optional<std::vector<uint32_t>> Load(uint64_t hash, int w, int h) const;
  // Writes the entry (creating the folder); false when it cannot be written.
  bool Store(uint64_t hash, int w, int h, const std::vector<uint32_t>& argb) const;

 private:
  std::filesystem::path dir_;
};

}  // namespace qm
