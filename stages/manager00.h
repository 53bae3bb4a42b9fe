// The test stage: one item to take and use, and a tap target that runs the stage clear at once
// (all rows of Stage00.yaml). No intro, no music, no banner and no clear chain.
#pragma once

#include "kit/stage_script.h"

namespace qm {

class Manager00 : public StageScript {
 public:
  static constexpr std::string_view kTypeName = "Manager00";

  Manager00();
  static void Bind(Manager00& self, Binder& b) { StageScript::Bind(self, b); }
  std::string_view TypeName() const override { return kTypeName; }

  // The base start, then the covers and bars as a stage, without music, banner or intro.
  Seq Start() override;
};

class ComponentRegistry;
void RegisterStage00(ComponentRegistry& r);

}  // namespace qm
