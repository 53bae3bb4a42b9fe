// The questionnaire panel: downloads its definition from the fallback content server's root,
// builds one page per question from the page template, and moves between its pages (the
// invitation, the questions, the sending page, the closing page) with the back, next and send
// buttons. It owns its records and page order; the scene owns every object it shows.
#pragma once

#include <string>
#include <vector>

#include "engine/graphics.h"
#include "engine/object.h"
#include "engine/sequence.h"
#include "loader/binder.h"
#include "platform/prefs.h"
#include "questionnaire/definition.h"
#include "questionnaire/questionnaire_page.h"

namespace qm::UIQuestionnaire {

class QuestionnaireBase : public Component {
 public:
  using LineData = UIQuestionnaire::LineData;
  // The type a reference to a questionnaire asks for (any subclass: the game has
  // AppliQuestionnaire).
  static constexpr std::string_view kTypeName = "QuestionnaireBase";

  // Where the definition lies under the fallback root, and how long its download may take.
  static constexpr std::string_view kFolder = "tovelkar/";
  static constexpr std::string_view kDefinitionFile = "questionnaire.txt";
  static constexpr double kTimeout = 30.0;

  // --- scene configuration ---
  std::vector<QuestionnairePage*> fixed_page;  // the invitation, sending and closing pages
  Label* title_label = nullptr;
  std::vector<Label*> wording_label;  // the first wording, the last wording
  std::vector<Object*> buttons;       // back, next, send
  QuestionnairePage* page_template = nullptr;

  // --- state ---
  std::vector<LineData> textdata;
  std::vector<QuestionnairePage*> page_list;
  std::vector<std::string> answer_page;  // "d2" numbers of the pages answered at least once
  int32_t max_page = 0;
  int32_t page_number = 0;
  bool IsFlag = false;    // finished or declined earlier ("アンケート" = 1 when created)
  bool IsCreate = false;  // switched on and built
  bool enabled = true;    // false: the creation sequence does nothing (flagged, or switched off)

  static void Bind(QuestionnaireBase& self, Binder& b);

  // --- the panel ---
  // Shown or hidden; a request to show is turned into hide while IsFlag is set or IsCreate is not.
  void IsActive(bool on);
  bool IsActive() const;
  void TitleLabel(const std::string& text);
  void IsTitleLabelActive(bool on);
  void FirstWordingLabel(const std::string& text);
  void LastWordingLabel(const std::string& text);
  void IsButtonActive(bool on);  // the bar holding the next button
  void IsBackButtonActive(bool on);
  void IsNextButtonActive(bool on);
  void IsTransmissionActive(bool on);

  // --- the buttons ---
  void AnswerButton() { NextPage(); }
  // Declined for good: "アンケート" = 1, hidden.
  void NoAnswerButton();
  // Put off: hidden with its page state kept.
  void LaterAnswerButton() { IsActive(false); }
  // "Next" or "Back"; other names do nothing.
  void OnPageButton(const std::string& objname);
  // From the answer widgets: whether the shown page may move on.
  void NextButtonActive(bool active);
  void NextPage();
  void BackPage();
  // The answer text (each page's Data joined by "&", the outer "&" cut); shows the sending page.
  std::string DataCreate();
  // The closing page with the closing title and wording; stores "アンケート" = 1. Logs an error
  // and stays on the sending page when the definition has no closing line.
  void TransmissionEnd();
  // The first record of that tag, or null.
  const LineData* GetLineData(std::string_view tag) const;

  // --- building ---
  // Builds the records and pages from a definition's text (the creation sequence's steps after
  // the download). False, with the reason logged, when it built nothing.
  bool Create(std::string_view text);
  // The download URL: https fallback root + kFolder + kDefinitionFile; empty without a fallback.
  std::string DefinitionUrl() const;
  // The panel root (first child of the object) and the page container (its first child).
  Object* PanelRoot() const;
  Object* PageContainer() const;
  // Pages are named "Page" + number in "d2" form.
  static std::string D2(int n);

  void Awake() override;
  // The creation sequence: download, parse, build.
  Seq Start() override;
  std::string Describe() const override;

 protected:
  PreferenceStore& Prefs() const;

 private:
  void Init();
  QuestionnairePage* Page(int i) const;
  Object* Button(size_t i) const { return i < buttons.size() ? buttons[i] : nullptr; }
};

}  // namespace qm::UIQuestionnaire
