/*
 * Splits addresses by hand into scheme, authority, path, query and fragment and joins a reference
 * to its base. ResolveAddress tries the forms of a reference from the most complete to the least,
 * and only references with a path of their own go through RemoveDots. Nothing is kept between
 * calls.
 */
#include "backends/litehtml/page_address.h"

#include <cctype>
#include <vector>

namespace qm {
namespace {

// Drops tabs, line breaks and other control bytes as well as spaces. The unsigned casts keep UTF-8
// bytes, which would compare as negative where char is signed.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

// Length of the scheme of `s` (up to the colon), 0 if it has none.
size_t SchemeLength(std::string_view s) {
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return 0;
  for (size_t i = 1; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == ':') return i;
    // Another character before the colon means there is no scheme, so "a/b:c" is a relative path.
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return 0;
  }
  return 0;
}

// The path with "." and ".." segments removed (it starts with "/").
std::string RemoveDots(std::string_view path) {
  std::vector<std::string_view> out;
  size_t i = 0;
  // "/a/b/.." names a folder and becomes "/a/", so the closing slash has to be remembered before
  // the segments are split.
  const bool trailing = path.ends_with("/.") || path.ends_with("/..") || path.ends_with("/");
  while (i < path.size()) {
    if (path[i] == '/') {
      ++i;
      continue;
    }
    const size_t end = std::min(path.find('/', i), path.size());
    const std::string_view seg = path.substr(i, end - i);
    if (seg == "..") {
      // A ".." at the root has nothing to remove and is dropped.
      if (!out.empty()) out.pop_back();
    } else if (seg != ".") {
      out.push_back(seg);
    }
    i = end;
  }
  std::string r;
  for (std::string_view seg : out) {
    r += '/';
    r += seg;
  }
  if (trailing || r.empty()) r += '/';
  return r;
}

}  // namespace

std::string AddressScheme(std::string_view address) {
  address = Trim(address);
  std::string s(address.substr(0, SchemeLength(address)));
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string ResolveAddress(std::string_view base, std::string_view ref) {
  ref = Trim(ref);
  if (SchemeLength(ref) > 0) return std::string(ref);
  const size_t scheme_len = SchemeLength(base);
  const std::string_view scheme = base.substr(0, scheme_len + 1);  // "https:"
  // Tested before the single "/" below, which would take the host for a path.
  if (ref.starts_with("//")) return std::string(scheme) + std::string(ref);
  // base = scheme "//" authority path [?query] [#fragment]
  std::string_view rest = base.substr(scheme_len + 1);
  std::string_view authority;
  if (rest.starts_with("//")) {
    const size_t end = std::min(rest.find_first_of("/?#", 2), rest.size());
    authority = rest.substr(0, end);
    rest = rest.substr(end);
  }
  const size_t path_end = std::min(rest.find_first_of("?#"), rest.size());
  std::string_view path = rest.substr(0, path_end);
  const std::string_view query_frag = rest.substr(path_end);
  const std::string_view query =
      query_frag.substr(0, std::min(query_frag.find('#'), query_frag.size()));
  const std::string prefix = std::string(scheme) + std::string(authority);
  // An empty reference is the page itself without its fragment.
  if (ref.empty()) return prefix + std::string(path) + std::string(query);
  if (ref[0] == '#') return prefix + std::string(path) + std::string(query) + std::string(ref);
  if (ref[0] == '?') return prefix + std::string(path) + std::string(ref);
  const size_t ref_path_end = std::min(ref.find_first_of("?#"), ref.size());
  const std::string_view ref_path = ref.substr(0, ref_path_end);
  const std::string_view ref_tail = ref.substr(ref_path_end);
  std::string merged;
  if (ref[0] == '/') {
    merged = std::string(ref_path);
  } else {
    if (path.empty()) path = "/";
    merged = std::string(path.substr(0, path.rfind('/') + 1)) + std::string(ref_path);
  }
  // The query and fragment are added after the dots are removed, so dots inside them stay.
  return prefix + RemoveDots(merged) + std::string(ref_tail);
}

}  // namespace qm
