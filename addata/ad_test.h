// The ad configuration's loading screen: loads the settings document, then refreshes the ad
// configuration cache, showing each step in a text and the refresh's progress in a bar. It
// leaves the scene when done to nobody: the screen stays on "Completed!".
#pragma once

#include <string>
#include <string_view>

#include "engine/object.h"

namespace qm {

class Binder;
class ComponentRegistry;
class Label;
class Sprite;

class AdTest : public Component {
 public:
  static constexpr std::string_view kTypeName = "AdTest";
  static constexpr std::string_view kLoading = "Load XML...";
  static constexpr std::string_view kLoaded = "Load XML Finish";
  static constexpr std::string_view kCompleted = "Completed!";
  static constexpr double kAfterTime = 1.0;  // the refresh holds its last step this long

  // --- scene data ---
  Label* text = nullptr;  // the step, then the percentage
  // The bar's fill: its width follows the progress from its left edge (its full width is the
  // sprite's width in the scene file).
  Sprite* bar = nullptr;

  static void Bind(AdTest& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }
  std::string Describe() const override;

  void Awake() override;
  Seq Start() override;

  // "12.50%": a progress of 0 to 100 with two decimals.
  static std::string PercentText(float rate);

 private:
  void ShowProgress(float progress);

  float bar_width_ = 0;
  float bar_left_ = 0;
  bool completed_ = false;
};

void RegisterAdTest(ComponentRegistry& r);

}  // namespace qm
