/*
 * Ties the demo controller to the loader's registry: its type, and three methods that can be
 * called by name, each paired with a check that objects to a non-empty argument.
 */
#include "demo/demo_components.h"

#include "demo/demo_controller.h"

namespace qm {

void RegisterDemoComponents(ComponentRegistry& r) {
  const std::string name(DemoController::kTypeName);
  r.Register<DemoController>(name);
  // An empty result means the argument is accepted.
  auto no_arg = [](const std::string& a) -> std::string {
    return a.empty() ? "" : "takes no argument";
  };
  r.Method<DemoController>(
      name, "BtnLight", [](DemoController& c, const std::string&) { c.BtnLight(); }, no_arg);
  r.Method<DemoController>(
      name, "ToggleLamp", [](DemoController& c, const std::string&) { c.ToggleLamp(); }, no_arg);
  r.Method<DemoController>(
      name, "RingBell", [](DemoController& c, const std::string&) { c.RingBell(); }, no_arg);
}

}  // namespace qm
