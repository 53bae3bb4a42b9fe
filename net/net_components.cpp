/*
 * Makes the server components known to the registry that scene files are loaded through. Each type
 * is registered under its own kTypeName, some with a function that binds its scene fields, and
 * DataTransmission also gets operations that can be called by name. The sound shortcuts are
 * attached to "BtnManager" instead, which has to be registered before this runs.
 */
#include "net/net_components.h"

#include <string>

#include "loader/binder.h"
#include "loader/component_registry.h"
#include "net/app_init.h"
#include "net/appli_data_transmission.h"
#include "net/data_transmission.h"
#include "net/main_controller.h"

namespace qm {
namespace {

// Binds nothing from the scene: the configured fields are filled by ReadConfiguration in Awake.
void BindMainController(MainController&, Binder&) {}
void BindAppliData(AppliDataTransmission& self, Binder& b) {
  // The quoted names are separate from the C++ members, so renaming a member must not change them.
  b.Field("header1", self.header1);
  b.Field("URL", self.URL);
}

// Returns the objection to an argument; an empty text means there is none.
std::string NoArg(const std::string& a) {
  return a.empty() ? "" : "takes no argument";
}

// The shortcuts are static: a button reaches them through its scene's button handler, which
// lives exactly as long as the button (the app controller itself may live in another scene).
constexpr std::pair<const char*, void (*)(Engine&)> kShortcuts[] = {
    {"PlaySE_mokuzai_btn", &MainController::PlaySE_mokuzai_btn},
    {"PlaySE_mokuzai_open", &MainController::PlaySE_mokuzai_open},
    {"PlaySE_panel_btn", &MainController::PlaySE_panel_btn},
    {"PlaySE_tetu_btn", &MainController::PlaySE_tetu_btn},
    {"PlaySE_UI_btn", &MainController::PlaySE_UI_btn},
    {"PlaySE_UI_keybord", &MainController::PlaySE_UI_keybord},
    {"PlaySE_UI_faild", &MainController::PlaySE_UI_faild},
};

}  // namespace

void RegisterNetComponents(ComponentRegistry& r) {
  r.Register<AppInit>(std::string(AppInit::kTypeName));
  r.Register<MainController>(std::string(MainController::kTypeName), &BindMainController);
  r.Register<AppliDataTransmission>(std::string(AppliDataTransmission::kTypeName), &BindAppliData);

  using VornTransmission::DataTransmission;
  const std::string_view dt = DataTransmission::kTypeName;
  r.Register<DataTransmission>(std::string(dt));
  r.Method<DataTransmission>(
      dt, "_PlayerDataTransmission",
      [](DataTransmission& self, const std::string&) { self._PlayerDataTransmission(); }, NoArg);
  r.Method<DataTransmission>(
      dt, "_PlayerDataTransmissionToForm",
      [](DataTransmission& self, const std::string&) { self._PlayerDataTransmissionToForm(); },
      NoArg);
  r.Method<DataTransmission>(
      dt, "RequestWWWFaild",
      [](DataTransmission& self, const std::string&) { self.RequestWWWFaild(); }, NoArg);

  constexpr std::string_view kButtons = "BtnManager";
  // When the button handler is not registered, the shortcuts are left out without an error and the
  // other registrations stand.
  if (r.Find(kButtons)) {
    for (const auto& [name, play] : kShortcuts) {
      // Registered for the base Component because the handler needs only engine() from it. `play`
      // is captured by value, so each handler holds its own copy of the function pointer after the
      // loop ends.
      r.Method<Component>(
          kButtons, name, [play](Component& self, const std::string&) { play(self.engine()); },
          NoArg);
    }
  }
}

}  // namespace qm
