/*
 * Tells the component registry how to create and bind the questionnaire's components and which
 * methods a scene may call on them. Each registered method comes with an argument check, NoArg or
 * PageArg, and each type with a bind function that reads its fields.
 */
#include "questionnaire/questionnaire_components.h"

#include "loader/binder.h"
#include "loader/component_registry.h"
#include "questionnaire/appli_questionnaire.h"
#include "questionnaire/choice_answer.h"
#include "questionnaire/input_space.h"
#include "questionnaire/questionnaire_opener.h"
#include "questionnaire/questionnaire_page.h"

namespace qm {

namespace {

using namespace UIQuestionnaire;

// Empty text means the argument is accepted; anything else is the reason it is refused. PageArg
// follows the same convention.
std::string NoArg(const std::string& a) {
  return a.empty() ? "" : "takes no argument";
}
// Accepts just the two names that QuestionnaireBase::OnPageButton acts on, since that method
// ignores others silently.
std::string PageArg(const std::string& a) {
  return a == "Next" || a == "Back" ? "" : "expected Next or Back";
}

void BindPage(QuestionnairePage& p, Binder& b) {
  // The position of a name in AnswerTypeNames is its enum value, so the two orders must match.
  b.Enum("type", p.type, AnswerTypeNames());
  b.Ref("question_label", p.question_label);
}

// One template serves CheckBox and RadioButton, which both have answer_labels.
template <class C>
void BindChoice(C& c, Binder& b) {
  b.Ref("answer_labels", c.answer_labels);
}

// Nothing to bind: the widget looks up its text field itself in Awake.
void BindInput(InputSpace&, Binder&) {}

}  // namespace

void RegisterQuestionnaireComponents(ComponentRegistry& r) {
  const std::string q(AppliQuestionnaire::kTypeName);
  r.Register<AppliQuestionnaire>(q, &AppliQuestionnaire::Bind);
  // Wraps a method without parameters. The stored lambda holds `fn` by value, so it does not
  // depend on this function's locals after the return.
  auto method = [&](const std::string& name, void (AppliQuestionnaire::*fn)()) {
    r.Method<AppliQuestionnaire>(
        q, name, [fn](AppliQuestionnaire& a, const std::string&) { (a.*fn)(); }, NoArg);
  };
  method("OnAnswer", &AppliQuestionnaire::OnAnswer);
  method("OnNoAnswer", &AppliQuestionnaire::OnNoAnswer);
  method("OnLaterAnswer", &AppliQuestionnaire::OnLaterAnswer);
  method("OnClose", &AppliQuestionnaire::OnClose);
  method("OnTransmission", &AppliQuestionnaire::OnTransmission);
  method("OnSendAgain", &AppliQuestionnaire::OnSendAgain);
  r.Method<AppliQuestionnaire>(
      q, "OnPageButton", [](AppliQuestionnaire& a, const std::string& arg) { a.OnPageButton(arg); },
      PageArg);

  r.Register<QuestionnairePage>(std::string(QuestionnairePage::kTypeName), &BindPage);
  r.Register<CheckBox>(std::string(CheckBox::kTypeName), &BindChoice<CheckBox>);
  r.Register<RadioButton>(std::string(RadioButton::kTypeName), &BindChoice<RadioButton>);
  r.Register<InputSpace>(std::string(InputSpace::kTypeName), &BindInput);

  r.Register<Test>(std::string(Test::kTypeName), &Test::Bind);
  r.Method<Test>(
      std::string(Test::kTypeName), "OnAnswer", [](Test& t, const std::string&) { t.OnAnswer(); },
      NoArg);
}

}  // namespace qm
