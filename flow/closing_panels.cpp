/*
 * Switches the objects of the closing panels on and off for whichever controller holds the struct.
 */
#include "flow/closing_panels.h"

#include "engine/object_switches.h"
namespace qm {

void ClosingPanels::Bind(ClosingPanels& self, Binder& b) {
  b.Ref("result_obj", self.result_obj);
  b.Ref("result_thanks", self.result_thanks);
  b.Ref("btn_home", self.btn_home);
  b.Ref("result_review", self.result_review);
  b.Ref("result_sns", self.result_sns);
}

void ClosingPanels::ShowButtons() const {
  Show(result_review, true);
  Show(result_sns, true);
  Show(btn_home, true);
}

void ClosingPanels::ResultClose() const {
  Show(result_obj, false);
}

// The home button is left as it is, so the way back to the title stays after the rest is gone.
void ClosingPanels::ReviewClose() const {
  Show(result_review, false);
  Show(result_thanks, false);
  Show(result_sns, false);
}

}  // namespace qm
