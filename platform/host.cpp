/*
 * Judges from a screen's proportions whether it is a tablet's, and by character checks alone
 * whether an address may be opened. An address passes as https with a host or as mailto with one
 * recipient. Both checkers match the scheme in any letter case, then cut the rest into parts and
 * refuse the address if a part breaks its rule.
 */
#include "platform/host.h"

#include <algorithm>
#include <cctype>

namespace qm {

bool IsTabletShape(Vec2 screen_size) {
  const float lo = std::min(screen_size.x, screen_size.y);
  const float hi = std::max(screen_size.x, screen_size.y);
  // 1536 by 2048 gives 0.75, a tablet; 1080 by 1920 gives 0.5625, a phone. Testing lo first keeps
  // a zero size out of the division.
  return lo > 0 && lo / hi > 0.6f;
}

bool IsHttpsAddress(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  if (url.size() <= kScheme.size()) return false;
  for (size_t i = 0; i < kScheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
  const std::string_view rest = url.substr(kScheme.size());
  const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  if (host.empty() || host.front() == '.' || host.front() == '-') return false;
  // A host name (or a bracketed address) with an optional port; no user part, no spaces or
  // control characters anywhere in the address.
  for (char c : host) {
    const auto u = static_cast<unsigned char>(c);
    if (!(std::isalnum(u) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']'))
      return false;
  }
  return std::none_of(url.begin(), url.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7F;
  });
}

namespace {

bool IsAlnum(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0;
}
bool IsHex(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

bool IsMailName(std::string_view name) {
  if (name.empty() || name.size() > 64 || name.front() == '.' || name.back() == '.') return false;
  if (name.find("..") != std::string_view::npos) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return IsAlnum(c) || c == '.' || c == '_' || c == '+' || c == '-';
  });
}

// Cuts the host at its dots and checks each label. Two dots in a row or a dot at the end leave an
// empty label, which is refused; "localhost" has one label and fails the final count.
bool IsMailHost(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  int labels = 0;
  size_t start = 0;
  while (true) {
    const size_t dot = host.find('.', start);
    const std::string_view label =
        host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
      return false;
    if (!std::all_of(label.begin(), label.end(), [](char c) { return IsAlnum(c) || c == '-'; }))
      return false;
    ++labels;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return labels >= 2;
}

bool IsMailHeaders(std::string_view query) {
  for (size_t i = 0; i < query.size(); ++i) {
    const char c = query[i];
    if (c == '%') {
      // The length test comes first so that no byte past the end is read: in "a=%4" the '%' is at
      // 2 and the size is 4, so it is refused.
      if (i + 2 >= query.size() || !IsHex(query[i + 1]) || !IsHex(query[i + 2])) return false;
      i += 2;
    } else if (!(IsAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '=' ||
                 c == '&')) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool IsMailAddress(std::string_view url) {
  constexpr std::string_view kScheme = "mailto:";
  if (url.size() <= kScheme.size()) return false;
  for (size_t i = 0; i < kScheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
  std::string_view rest = url.substr(kScheme.size());
  const size_t question = rest.find('?');
  const std::string_view address = rest.substr(0, question);
  const size_t at = address.find('@');
  if (at == std::string_view::npos || address.find('@', at + 1) != std::string_view::npos)
    return false;
  if (!IsMailName(address.substr(0, at)) || !IsMailHost(address.substr(at + 1))) return false;
  // A '?' with nothing after it passes, as an empty query holds no character to refuse.
  return question == std::string_view::npos || IsMailHeaders(rest.substr(question + 1));
}

bool IsOpenableAddress(std::string_view url) {
  return IsHttpsAddress(url) || IsMailAddress(url);
}

}  // namespace qm
