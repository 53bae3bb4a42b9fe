// The web addresses the game opens that are configuration rather than scene data (the privacy
// policy), read from content/config/links.yaml. It only reads and checks them; opening them is
// the Host's (and IsHttpsAddress decides what may be opened).
#pragma once

#include <filesystem>
#include <string>

#include "loader/problems.h"

namespace qm {

struct AppLinks {
  std::string policy_url;  // the privacy policy page
};

// Where the links live, relative to the content folder.
inline constexpr const char* kAppLinksFile = "config/links.yaml";

// Reads kAppLinksFile of `content_dir`. False with `problem` set (the file relative to the content
// folder, the line, what is wrong) when the file is missing or malformed, a key is unknown or
// missing, or an address is not an https address.
bool LoadAppLinks(const std::filesystem::path& content_dir, AppLinks* out, Problem* problem);

}  // namespace qm
