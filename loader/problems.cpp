/*
 * Formats a problem as text, leaving out a line number below 1.
 */
#include "loader/problems.h"

#include <fmt/format.h>

namespace qm {

std::string Problem::ToString() const {
  if (line > 0) return fmt::format("{}:{}: {}", file, line, message);
  return fmt::format("{}: {}", file, message);
}

}  // namespace qm
