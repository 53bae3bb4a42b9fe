/*
 * Keeps the opener's button in step with Wanted on each update, and opens the questionnaire panel
 * when the button is pressed.
 */
#include "questionnaire/questionnaire_opener.h"

#include "engine/engine.h"
#include "persistence/save_keys.h"
#include "questionnaire/questionnaire_base.h"

namespace qm::UIQuestionnaire {

void Test::Bind(Test& self, Binder& b) {
  b.Ref("answer", self.answer);
  b.Ref("button", self.button);
  b.Ref("shown_with", self.shown_with);
}

bool Test::Wanted() const {
  if (!answer || !answer->IsCreate || answer->IsFlag || answer->IsActive()) return false;
  // Finished or declined in this run.
  if (keys::Read(*engine().platform().prefs, keys::kQuestionnaire) == 1) return false;
  return !shown_with || shown_with->ActiveInHierarchy();
}

void Test::Awake() {
  if (button) button->SetActive(false);
}

// SetActive is called only when the button's own state differs from Wanted, not on each update.
void Test::Update() {
  if (button && button->active_self() != Wanted()) button->SetActive(Wanted());
}

void Test::OnAnswer() {
  if (answer) answer->IsActive(true);
  // Hides the button at once instead of waiting for the next Update.
  if (button) button->SetActive(false);
}

}  // namespace qm::UIQuestionnaire
