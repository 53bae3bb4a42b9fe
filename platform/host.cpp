#include "platform/host.h"

#include <algorithm>
#include <cctype>

namespace qm {

bool IsTabletShape(Vec2 screen_size) {
  const float lo = std::min(screen_size.x, screen_size.y);
  const float hi = std::max(screen_size.x, screen_size.y);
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

}  // namespace qm
