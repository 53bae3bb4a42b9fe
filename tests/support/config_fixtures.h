// Small helpers of the tests that read the game's configuration: an environment made of a map, and
// the problems found as one text (one problem a line) for failure messages.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "app/options.h"
#include "loader/problems.h"

namespace qm::test {

inline EnvLookup Env(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

inline std::string Joined(const Problems& problems) {
  std::string s;
  for (const Problem& p : problems) s += p.ToString() + "\n";
  return s;
}

}  // namespace qm::test
