// The test stage: one item to take and use, and a tap target that runs the stage clear at once.
// No intro, no music, no banner and no clear chain.
#pragma once

#include "core/stage_controller.h"

namespace qm {

class Manager00 : public StageController {
 public:
  static constexpr std::string_view kTypeName = "Manager00";
  Object* dummy = nullptr;  // the test item lying in the town

  Manager00();
  static void Bind(Manager00& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }

  Seq Start() override;
  void GetTest();
  void UseTest();
  // The lock operations every stage offers; the test stage has no lock.
  void InputAction01(int /*num*/) {}
  void InputClear01() {}
  void InputFaild01() {}
};

class ComponentRegistry;
void RegisterStage00(ComponentRegistry& r);

}  // namespace qm
