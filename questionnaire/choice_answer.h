// The choice widgets of a questionnaire page: a row of toggles, one per answer, whose changes are
// kept per toggle name ("1" on, "0" off, in the order they first changed) and joined with ","
// into the answer. `CheckBox` allows any number on; `RadioButton` toggles share a group. The
// toggles are the widget's descendants; it owns them only as part of the scene tree.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/graphics.h"
#include "engine/toggle.h"
#include "questionnaire/answer_type_base.h"

namespace qm::UIQuestionnaire {

class ChoiceAnswer : public AnswerTypeBase {
 public:
  std::vector<Label*> answer_labels;  // label k names answer k
  // Toggle object name -> "1" or "0", in first-change order.
  std::vector<std::pair<std::string, std::string>> datas;

  // Sets label k to answer k for every k below both counts; the rows of toggles beyond the
  // answers are hidden.
  void SetAnswers(const std::vector<std::string>& answers);
  // The toggles of the widget, in tree order.
  const std::vector<Toggle*>& toggles() const { return toggles_; }

  // Finds the toggles and listens to them.
  void Awake() override;
  void Remap(const CloneMap& map) override;

 protected:
  ChoiceAnswer() = default;
  ChoiceAnswer(const ChoiceAnswer& o) : AnswerTypeBase(o), answer_labels(o.answer_labels) {}
  // Stores the toggle's state and rebuilds Data.
  void Record(const Toggle& toggle);
  virtual void OnToggle(Toggle& toggle) = 0;

 private:
  std::vector<Toggle*> toggles_;
};

class CheckBox : public ChoiceAnswer {
 public:
  static constexpr std::string_view kTypeName = "CheckBox";
  // A toggle changed: the next button follows whether any answer is on.
  void OnCheckBox(const Toggle& toggle);
  std::unique_ptr<Component> Clone() const override { return CopyComponent(*this); }
  std::string_view TypeName() const override { return kTypeName; }
  std::string Describe() const override { return "\"" + Data + "\""; }

 private:
  void OnToggle(Toggle& t) override { OnCheckBox(t); }
};

class RadioButton : public ChoiceAnswer {
 public:
  static constexpr std::string_view kTypeName = "RadioButton";
  // A toggle changed: the next button shows once an answer is on, and never hides again.
  void OnRadioButton(const Toggle& toggle);
  std::unique_ptr<Component> Clone() const override { return CopyComponent(*this); }
  std::string_view TypeName() const override { return kTypeName; }
  std::string Describe() const override { return "\"" + Data + "\""; }

 private:
  void OnToggle(Toggle& t) override { OnRadioButton(t); }
};

}  // namespace qm::UIQuestionnaire
