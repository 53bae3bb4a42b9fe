/*
 * Reads and writes whole files in binary mode, so the bytes pass through without newline
 * translation. Both writers first create missing parent folders; one truncates the target in
 * place, the other fills a sibling file and renames it over the target.
 */
#include "platform/files.h"

#include <fstream>
#include <sstream>

namespace qm {

std::optional<std::string> ReadText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool WriteText(const std::filesystem::path& p, std::string_view text) {
  std::error_code ec;
  // The error code is dropped on purpose: if the folder is still missing, opening the file fails
  // and reports it.
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  return static_cast<bool>(out);
}

bool ReplaceFile(const std::filesystem::path& p, std::string_view bytes, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  const fs::path part = fs::path(p).concat(".part");
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    if (!out) {
      *error = "cannot write " + part.string();
      return false;
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a write that fails only then, as on a full disk, is caught
    // before the rename and the old file stays untouched.
    out.close();
    if (!out) {
      *error = "cannot write " + part.string();
      fs::remove(part, ec);
      return false;
    }
  }
  fs::rename(part, p, ec);
  if (ec) {
    *error = "cannot replace " + p.string() + ": " + ec.message();
    fs::remove(part, ec);
    return false;
  }
  return true;
}

}  // namespace qm
