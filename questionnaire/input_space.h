// The free-text widget of a questionnaire page: the text field among its descendants gives the
// answer, with every line feed removed. It owns no field.
#pragma once

#include "engine/text_field.h"
#include "questionnaire/answer_type_base.h"

namespace qm::UIQuestionnaire {

class InputSpace : public AnswerTypeBase {
 public:
  static constexpr std::string_view kTypeName = "InputSpace";

  // The text changed: the next button follows whether there is any.
  void OnChenged(const TextField& input);
  TextField* field() const { return field_; }

  // Finds the text field and listens to it.
  void Awake() override;
  std::unique_ptr<Component> Clone() const override;
  std::string_view TypeName() const override { return kTypeName; }
  std::string Describe() const override { return "\"" + Data + "\""; }

 private:
  TextField* field_ = nullptr;
};

}  // namespace qm::UIQuestionnaire
