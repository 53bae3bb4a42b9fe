// The answer widgets: the base's link to the page, the choice rows and the text input.
#include <algorithm>

#include "engine/instantiate.h"
#include "questionnaire/answer_type_base.h"
#include "questionnaire/choice_answer.h"
#include "questionnaire/input_space.h"
#include "questionnaire/questionnaire_base.h"
#include "questionnaire/questionnaire_page.h"

namespace qm::UIQuestionnaire {

namespace {

// Depth first, a parent before its children; `o` itself is not visited, so a caller that wants it
// must check it separately.
template <class T, class F>
void EachBelow(Object& o, F&& f) {
  for (const auto& c : o.children()) {
    if (T* t = c->Get<T>()) f(*t);
    EachBelow<T>(*c, f);
  }
}

}  // namespace

void AnswerTypeBase::NextButtonActive(bool active) {
  if (parentobj && parentobj->parentobj) parentobj->parentobj->NextButtonActive(active);
}

void ChoiceAnswer::Awake() {
  toggles_.clear();
  EachBelow<Toggle>(owner(), [this](Toggle& t) {
    toggles_.push_back(&t);
    t.changed = [this](Toggle& changed) { OnToggle(changed); };
  });
}

void ChoiceAnswer::Remap(const CloneMap& map) {
  // The copy constructor takes over the source's label pointers; without this swap the clone's
  // SetAnswers would write into the source's labels.
  for (Label*& l : answer_labels) l = map.Of(l);
}

void ChoiceAnswer::SetAnswers(const std::vector<std::string>& answers) {
  for (size_t k = 0; k < answer_labels.size() && k < answers.size(); ++k)
    if (answer_labels[k]) answer_labels[k]->text = answers[k];
  // With five toggles and three answers, rows 0 to 2 show and 3 and 4 hide. The list comes from
  // Awake, so before it no row changes.
  for (size_t k = 0; k < toggles_.size(); ++k) toggles_[k]->owner().SetActive(k < answers.size());
}

void ChoiceAnswer::Record(const Toggle& toggle) {
  const std::string& name = toggle.owner().name();
  const std::string value = toggle.IsOn() ? "1" : "0";
  auto it =
      std::find_if(datas.begin(), datas.end(), [&](const auto& kv) { return kv.first == name; });
  if (it == datas.end())
    datas.emplace_back(name, value);
  else
    it->second = value;
  Data.clear();
  // Two toggles switched on in turn, then the first switched off, give "0,1".
  for (size_t i = 0; i < datas.size(); ++i) Data += (i ? "," : "") + datas[i].second;
}

void CheckBox::OnCheckBox(const Toggle& toggle) {
  Record(toggle);
  NextButtonActive(Data.find('1') != std::string::npos);
}

void RadioButton::OnRadioButton(const Toggle& toggle) {
  Record(toggle);
  // While a group moves from one toggle to another, Data may briefly hold no "1"; that state
  // leaves the button alone.
  if (Data.find('1') != std::string::npos) NextButtonActive(true);
}

void InputSpace::Awake() {
  field_ = nullptr;
  if (auto* own = owner().Get<TextField>()) field_ = own;
  if (!field_)
    EachBelow<TextField>(owner(), [this](TextField& f) {
      if (!field_) field_ = &f;
    });
  if (field_) field_->changed = [this](TextField& f) { OnChenged(f); };
}

void InputSpace::OnChenged(const TextField& input) {
  Data = input.text();
  // Removed before the test below, so an entry of only line breaks counts as empty.
  std::erase(Data, '\n');
  NextButtonActive(!Data.empty());
}

std::unique_ptr<Component> InputSpace::Clone() const {
  // The field pointer is not copied; the copy has none until its own Awake finds one.
  auto copy = std::make_unique<InputSpace>();
  copy->Data = Data;
  return copy;
}

}  // namespace qm::UIQuestionnaire
