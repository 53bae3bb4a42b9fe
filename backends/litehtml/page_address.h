// Addresses inside a web page: a link or picture reference resolved against the page's own
// address, the way a browser does it. Only resolves; whether an address may be opened is
// platform/host.h's IsHttpsAddress.
#pragma once

#include <string>
#include <string_view>

namespace qm {

// `ref` resolved against `base` (an absolute address): an address with its own scheme
// ("https:", "intent:", "javascript:") is returned as written; "//host/x" takes the base's scheme;
// "/x" the base's host; "x", "../x", "?q" and "#f" the base's folder, query or page. Dot segments
// are removed. Surrounding spaces of `ref` are dropped.
std::string ResolveAddress(std::string_view base, std::string_view ref);

// The scheme of an absolute address in lower case without the colon ("https"), or empty when
// `address` has none.
std::string AddressScheme(std::string_view address);

}  // namespace qm
