// Problems found in content files: each names the file, the line and what is wrong with which
// name. Loading collects them instead of stopping at the first, so one check reports them all.
#pragma once

#include <string>
#include <vector>

namespace qm {

struct Problem {
  std::string file;  // path relative to the content folder
  int line = 0;      // 1-based; 0 when the problem is not tied to a line
  std::string message;
  std::string ToString() const;  // "file:line: message"
};

using Problems = std::vector<Problem>;

}  // namespace qm
