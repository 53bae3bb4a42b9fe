/*
 * Keeps rendered pixels on disk, one file per hash and size. Store writes a header and the pixels
 * to a temporary file and renames it; Load reads them back and checks them against the key, so a
 * damaged entry looks the same as a missing one. Both must agree on the header layout.
 */
#include "pictures/picture_cache.h"

#include <fmt/format.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include <unistd.h>

namespace qm {

namespace {

// "QMPIX" and the layout's version; the header then holds hash, w, h and the pixels' checksum.
constexpr char kMagic[8] = {'Q', 'M', 'P', 'I', 'X', '0', '0', '1'};
// 32 bytes: tag at 0, hash at 8, w at 16, h at 20, checksum at 24. Load uses these offsets as
// literals, and numbers are in the machine's byte order.
constexpr size_t kHeaderBytes = 8 + 8 + 4 + 4 + 8;

// Mixes in a whole pixel per step, so it differs from SvgHash over the same bytes.
uint64_t Checksum(const uint32_t* px, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) {
    h ^= px[i];
    h *= 1099511628211ull;
  }
  return h;
}

template <typename T>
void Put(std::string& out, T v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}
template <typename T>
T Get(const char* p) {
  // Copied, since `p` need not be aligned for T.
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

std::filesystem::path PictureCache::DefaultDir() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg && *xdg) return std::filesystem::path(xdg) / "quenmora" / "pictures";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::filesystem::path(home) / ".cache" / "quenmora" / "pictures";
  // An empty path turns the cache off.
  return {};
}

std::filesystem::path PictureCache::EntryPath(uint64_t hash, int w, int h) const {
  // Hash 255 at 64 by 32 gives "00000000000000ff-64x32.px".
  return dir_ / fmt::format("{:016x}-{}x{}.px", hash, w, h);
}

std::optional<std::vector<uint32_t>> PictureCache::Load(uint64_t hash, int w, int h) const {
  if (!enabled() || w < 1 || h < 1) return std::nullopt;
  std::ifstream in(EntryPath(hash, w, h), std::ios::binary);
  if (!in) return std::nullopt;
  const size_t n = size_t(w) * h;
  char head[kHeaderBytes];
  if (!in.read(head, kHeaderBytes) || std::memcmp(head, kMagic, 8) != 0 ||
      Get<uint64_t>(head + 8) != hash || Get<uint32_t>(head + 16) != uint32_t(w) ||
      Get<uint32_t>(head + 20) != uint32_t(h))
    return std::nullopt;
  // Allocated only once the header has matched.
  std::vector<uint32_t> px(n);
  if (!in.read(reinterpret_cast<char*>(px.data()), std::streamsize(n * 4))) return std::nullopt;
  if (in.peek() != std::ifstream::traits_type::eof()) return std::nullopt;  // trailing bytes
  if (Checksum(px.data(), n) != Get<uint64_t>(head + 24)) return std::nullopt;
  return px;
}

bool PictureCache::Store(uint64_t hash, int w, int h, const std::vector<uint32_t>& argb) const {
  if (!enabled() || w < 1 || h < 1 || argb.size() != size_t(w) * h) return false;
  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  std::string head(kMagic, 8);
  Put<uint64_t>(head, hash);
  Put<uint32_t>(head, uint32_t(w));
  Put<uint32_t>(head, uint32_t(h));
  Put<uint64_t>(head, Checksum(argb.data(), argb.size()));
  const std::filesystem::path final_path = EntryPath(hash, w, h);
  // A temporary name of this thread's own, renamed into place: a reader never sees half a file.
  std::filesystem::path tmp = final_path;
  // Being in the same folder keeps the rename within one file system.
  tmp +=
      fmt::format(".tmp{}-{}", getpid(), std::hash<std::thread::id>{}(std::this_thread::get_id()));
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(head.data(), std::streamsize(head.size()));
    out.write(reinterpret_cast<const char*>(argb.data()), std::streamsize(argb.size() * 4));
    // Flushing brings out late write errors, such as a full disk, before the rename; earlier
    // failures stay set in the stream too.
    if (!out.flush()) {
      out.close();
      std::filesystem::remove(tmp, ec);
      return false;
    }
  }
  // The block above has closed the file; an older entry of this name is replaced.
  std::filesystem::rename(tmp, final_path, ec);
  if (!ec) return true;
  std::filesystem::remove(tmp, ec);
  return false;
}

}  // namespace qm
