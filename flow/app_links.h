// The web addresses the game opens that are configuration rather than scene data (the privacy
// policy), read from content/config/links.yaml. It only reads and checks them; opening them is
// the Host's (and IsHttpsAddress decides what may be opened).
#pragma once

#include <filesystem>
#include <string>

namespace qm {

struct AppLinks {
  std::string policy_url;  // the privacy policy page
};

// Reads `file`. False with `error` set ("file:line: message") when the file is missing or
// malformed, a key is unknown or missing, or an address is not an https address.
bool LoadAppLinks(const std::filesystem::path& file, AppLinks* out, std::string* error);

}  // namespace qm
