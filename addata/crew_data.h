// A configured pair of addresses (Android and iOS) with a fold-out switch for its editor; the
// address counts as available only when it is an http or https address. Data only.
#pragma once

#include <string>

namespace qm {

struct CrewData {
  bool foldout = false;
  std::string and_;  // the Android address ("and" is a keyword of the language)
  std::string ios;

  // True when the Android address starts with "http://" or "https://" (nothing else is ever
  // offered as an address to open).
  bool IsAvailability() const;
  const std::string& URL() const { return and_; }
};

}  // namespace qm
