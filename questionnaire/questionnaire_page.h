// One page of the questionnaire: a fixed page (the invitation, the sending page, the closing
// page) or a question page made from the template, with its question label and the one answer
// widget its type picks among its children "CheckBox", "RadioButton" and "InputSpace". The page
// owns none of them beyond the scene tree.
#pragma once

#include <string>
#include <vector>

#include "engine/graphics.h"
#include "engine/object.h"

namespace qm::UIQuestionnaire {

class QuestionnaireBase;
class CheckBox;
class RadioButton;
class InputSpace;

class QuestionnairePage : public Component {
 public:
  static constexpr std::string_view kTypeName = "QuestionnairePage";

  enum class AnswerType {
    FirstPage = 0,
    CheckBox,
    RadioButton,
    InputSpace,
    Transmission,
    LastPage
  };

  AnswerType type = AnswerType::InputSpace;  // configured on the template, then set by Init
  Label* question_label = nullptr;
  QuestionnaireBase* parentobj = nullptr;
  CheckBox* checkbox = nullptr;
  RadioButton* radiobutton = nullptr;
  InputSpace* input = nullptr;

  // Sets the page up for one question line: the question, the type by the tag, the widget of
  // that type shown with its answers and linked to the page. A fixed page keeps its type and
  // label and only remembers the parent.
  void Init(QuestionnaireBase* parent, const std::string& tag, const std::string& question,
            const std::vector<std::string>& answers);
  // Whether the page is a fixed one (invitation, sending, closing).
  bool IsFixed() const;
  // The page's answer: its widget's Data ("" for a fixed page).
  std::string Data() const;

  std::unique_ptr<Component> Clone() const override;
  void Remap(const CloneMap& map) override;
  std::string_view TypeName() const override { return kTypeName; }
  std::string Describe() const override;
};

// The names of the answer types, in value order (as scene files write them).
const std::vector<std::string_view>& AnswerTypeNames();

}  // namespace qm::UIQuestionnaire
