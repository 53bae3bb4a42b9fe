// The tracking-consent step of the start-up: asks the platform's consent step whether it is
// complete and, once it is, notes "OPTIN" = 9. It asks the player nothing itself.
#pragma once

#include <string>
#include <string_view>

#include "engine/object.h"

namespace qm {

class AppTracking : public Component {
 public:
  static constexpr std::string_view kTypeName = "AppTracking";

  bool idfaComplete = false;

  std::string_view TypeName() const override { return kTypeName; }
  std::string Describe() const override;
  // Creation: looks at once (on this platform the step is complete straight away).
  void Awake() override;
  // Looks again; true once the step is complete. Without a consent step on the platform nothing
  // is tracked, and the step counts as complete.
  bool Refresh();
};

}  // namespace qm
