/*
 * Tests the Android address for a web prefix, ignoring case.
 */
#include "addata/crew_data.h"

#include <regex>

namespace qm {

bool CrewData::IsAvailability() const {
  static const std::regex kWeb("^https?://", std::regex::icase);
  return std::regex_search(and_, kWeb);
}

}  // namespace qm
