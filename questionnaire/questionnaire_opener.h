// The questionnaire's opener on the closing screen (`Test`): its button shows while the closing
// panel is shown and the questionnaire can be opened (built, not finished or declined, not open
// now), and opens it. It owns neither the questionnaire nor the panel it follows.
#pragma once

#include "engine/object.h"
#include "loader/binder.h"

namespace qm::UIQuestionnaire {

class QuestionnaireBase;

class Test : public Component {
 public:
  static constexpr std::string_view kTypeName = "Test";

  QuestionnaireBase* answer = nullptr;  // the questionnaire
  Object* button = nullptr;             // the opener's button (a child of this object)
  Object* shown_with = nullptr;         // the panel the button comes in with (null: always)

  static void Bind(Test& self, Binder& b);

  // Opens the questionnaire and hides the button.
  void OnAnswer();
  // Whether the button should show now.
  bool Wanted() const;

  void Awake() override;
  void Update() override;
  bool WantsUpdate() const override { return true; }
  std::string_view TypeName() const override { return kTypeName; }
};

}  // namespace qm::UIQuestionnaire
