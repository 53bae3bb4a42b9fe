/*
 * Sets up a page copied from the template and reads its answer back. Clone and Remap give the copy
 * its own label, then Init picks the type from the record's tag, shows the matching child widget
 * and links it to the page. Data later reads the answer from that widget.
 */
#include "questionnaire/questionnaire_page.h"

#include <fmt/format.h>

#include "engine/instantiate.h"
#include "questionnaire/choice_answer.h"
#include "questionnaire/definition.h"
#include "questionnaire/input_space.h"

namespace qm::UIQuestionnaire {

const std::vector<std::string_view>& AnswerTypeNames() {
  static const std::vector<std::string_view> names{"FirstPage",  "CheckBox",     "RadioButton",
                                                   "InputSpace", "Transmission", "LastPage"};
  return names;
}

bool QuestionnairePage::IsFixed() const {
  return type == AnswerType::FirstPage || type == AnswerType::Transmission ||
         type == AnswerType::LastPage;
}

void QuestionnairePage::Init(QuestionnaireBase* parent, const std::string& tag,
                             const std::string& question, const std::vector<std::string>& answers) {
  parentobj = parent;
  // The parent is set before this return, because fixed pages need it too.
  if (IsFixed()) return;
  if (question_label) question_label->text = question;
  // Any tag other than the two choice tags makes a free-text page.
  type = tag == kCheckBoxTag      ? AnswerType::CheckBox
         : tag == kRadioButtonTag ? AnswerType::RadioButton
                                  : AnswerType::InputSpace;
  // The type's name is also the name of the child object holding its widget.
  const std::string_view child = AnswerTypeNames()[static_cast<size_t>(type)];
  // Only the widget of the page's type shows.
  for (std::string_view n : {"CheckBox", "RadioButton", "InputSpace"})
    if (Object* o = owner().ChildNamed(n)) o->SetActive(false);
  Object* o = owner().ChildNamed(child);
  // Without that child the page has no widget, and Data gives "".
  if (!o) return;
  o->SetActive(true);
  switch (type) {
    case AnswerType::CheckBox:
      // Assigns and tests in one step: a child lacking the component leaves the pointer null,
      // which Data checks for.
      if ((checkbox = o->Get<CheckBox>())) {
        checkbox->SetAnswers(answers);
        checkbox->parentobj = this;
      }
      break;
    case AnswerType::RadioButton:
      if ((radiobutton = o->Get<RadioButton>())) {
        radiobutton->SetAnswers(answers);
        radiobutton->parentobj = this;
      }
      break;
    default:
      if ((input = o->Get<InputSpace>())) input->parentobj = this;
      break;
  }
}

std::string QuestionnairePage::Data() const {
  switch (type) {
    case AnswerType::CheckBox:
      return checkbox ? checkbox->Data : "";
    case AnswerType::RadioButton:
      return radiobutton ? radiobutton->Data : "";
    case AnswerType::InputSpace:
      return input ? input->Data : "";
    default:
      return "";
  }
}

// The widget pointers are not copied; they would name the template's widgets. Init finds the
// copy's own.
std::unique_ptr<Component> QuestionnairePage::Clone() const {
  auto copy = std::make_unique<QuestionnairePage>();
  copy->type = type;
  copy->question_label = question_label;
  copy->parentobj = parentobj;
  return copy;
}

// Clone took over the source's label pointer; the map exchanges it for the copy's.
void QuestionnairePage::Remap(const CloneMap& map) {
  question_label = map.Of(question_label);
}

std::string QuestionnairePage::Describe() const {
  return fmt::format("{} \"{}\"", AnswerTypeNames()[static_cast<size_t>(type)], Data());
}

}  // namespace qm::UIQuestionnaire
