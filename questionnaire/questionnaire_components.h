// The questionnaire's component types as scene files write them. Owns no state.
#pragma once

namespace qm {

class ComponentRegistry;

// Registers AppliQuestionnaire, QuestionnairePage, CheckBox, RadioButton, InputSpace and the
// opener Test with their fields and the methods buttons call.
void RegisterQuestionnaireComponents(ComponentRegistry& r);

}  // namespace qm
