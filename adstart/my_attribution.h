// The attribution SDK started for the app: connects once with the configured API key. It is
// made only by the ad start-up when the boot answer switches attribution on; it tracks nothing
// itself.
#pragma once

#include <string>
#include <string_view>

#include "engine/singleton.h"

namespace qm {

class MyAttribution : public Singleton<MyAttribution> {
 public:
  static constexpr std::string_view kTypeName = "MyAttribution";

  // Creation: the single instance connects (no SDK or no key configured: logged, nothing sent).
  void Awake() override;
  std::string Describe() const override;
  bool connected() const { return connected_; }

 private:
  bool connected_ = false;
};

}  // namespace qm
