// The base of the questionnaire's answer widgets (check boxes, radio buttons, the text input):
// the page it answers for and the answer as text. It shows or hides its object; the page owns
// neither the widget nor its toggles.
#pragma once

#include <string>

#include "engine/object.h"

namespace qm::UIQuestionnaire {

class QuestionnairePage;

class AnswerTypeBase : public Component {
 public:
  QuestionnairePage* parentobj = nullptr;  // set by the page's Init
  std::string Data;                        // the answer as the answer text holds it

  // Shows or hides the widget's object.
  void IsActive(bool on) { owner().SetActive(on); }
  bool IsActive() const { return owner().active_self(); }

 protected:
  // Tells the questionnaire whether the page may move on (through the page).
  void NextButtonActive(bool active);
};

}  // namespace qm::UIQuestionnaire
