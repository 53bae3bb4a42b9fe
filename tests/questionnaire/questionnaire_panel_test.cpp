// The questionnaire panel of the shipped result scene, built from a definition given by hand:
// the pages made from the template, the next, back and send buttons' rules as the answer widgets
// change, the answer text, and the ways out (no, later, finished) with the flag they store.
#include <gtest/gtest.h>

#include "questionnaire_rig.h"

namespace qm::test {
namespace {

using UIQuestionnaire::QuestionnairePage;

constexpr const char* kDefinition =
    "タイトル/Title$two lines/First words\n"
    "アンケート/オン\n"
    "ラジオボタン/R?/r1,r2,r3\n"
    "入力スペース/Text?\n"
    "チェックボックス/C?/c1,c2,c3\n"
    "ラスト/Thanks/Bye\n";

class QuestionnairePanel : public ::testing::Test {
 protected:
  void SetUp() override {
    rig = std::make_unique<QuestionnaireRig>(
        ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  // Built and opened on the invitation.
  void Open(const char* definition = kDefinition) {
    // Once the closing screen is in (the cover lifted), so that taps reach the panel.
    rig->app().Step(60 * 7);
    ASSERT_TRUE(rig->q().Create(definition)) << rig->Errors();
    rig->q().IsActive(true);
    rig->app().Step();
    ASSERT_TRUE(rig->Shown("Page01_Top"));
  }
  bool NextShown() { return rig->Shown("QuestNext"); }
  bool BackShown() { return rig->Shown("QuestBack"); }
  bool SendShown() { return rig->Shown("QuestSend"); }
  void Type(const std::string& text) {
    rig->Page().ChildNamed("InputSpace")->ChildNamed("QuestField")->Get<TextField>()->SetText(text);
  }
  std::unique_ptr<QuestionnaireRig> rig;
};

TEST_F(QuestionnairePanel, PagesAreMadeFromTheTemplateBetweenTheFixedPagesInNameOrder) {
  Open();
  auto& q = rig->q();
  EXPECT_TRUE(q.IsCreate);
  EXPECT_EQ(q.max_page, 3);
  std::vector<std::string> names;
  for (QuestionnairePage* p : q.page_list) names.push_back(p->owner().name());
  EXPECT_EQ(names, (std::vector<std::string>{"Page01_Top", "Page02", "Page03", "Page04",
                                             "PageZ1_Send", "PageZ2_End"}));
  using T = QuestionnairePage::AnswerType;
  EXPECT_EQ(q.page_list[1]->type, T::RadioButton);
  EXPECT_EQ(q.page_list[2]->type, T::InputSpace);
  EXPECT_EQ(q.page_list[3]->type, T::CheckBox);
  EXPECT_EQ(q.page_list[1]->question_label->text, "R?");
  EXPECT_EQ(rig->Find("QuestTitle")->Get<Label>()->text, "Title\ntwo lines");
  EXPECT_EQ(rig->Find("QuestFirstWording")->Get<Label>()->text, "First words");
  // The template stays hidden and unchanged; a page shows only its own widget, and rows
  // beyond the answers are hidden.
  EXPECT_FALSE(rig->Shown("QuestPageTemplate"));
  EXPECT_EQ(rig->Find("QuestPageTemplate")->Get<QuestionnairePage>()->question_label->text, "");
  Object& radio = q.page_list[1]->owner();
  EXPECT_TRUE(radio.ChildNamed("RadioButton")->active_self());
  EXPECT_FALSE(radio.ChildNamed("CheckBox")->active_self());
  EXPECT_FALSE(radio.ChildNamed("InputSpace")->active_self());
  EXPECT_EQ(q.page_list[1]->radiobutton->answer_labels[2]->text, "r3");
  EXPECT_TRUE(radio.ChildNamed("RadioButton")->ChildNamed("Option3")->active_self());
  EXPECT_FALSE(radio.ChildNamed("RadioButton")->ChildNamed("Option4")->active_self());
  // Each copy's labels are its own.
  EXPECT_NE(q.page_list[1]->question_label, q.page_list[3]->question_label);
  EXPECT_EQ(q.page_list[3]->question_label->text, "C?");
}

TEST_F(QuestionnairePanel, TheNextAndBackButtonsFollowTheAnswersAndThePageNumber) {
  Open();
  auto& q = rig->q();
  EXPECT_FALSE(NextShown());
  rig->Tap("QuestAnswer");
  EXPECT_EQ(q.page_number, 1);
  EXPECT_FALSE(NextShown()) << "an unanswered page";
  EXPECT_FALSE(BackShown()) << "the first question has no back";
  // Radio buttons show next once one is on and never hide it.
  rig->Tap(rig->Row("RadioButton", 2).owner());
  EXPECT_TRUE(rig->Row("RadioButton", 2).IsOn());
  EXPECT_TRUE(NextShown());
  rig->Tap(rig->Row("RadioButton", 1).owner());
  EXPECT_FALSE(rig->Row("RadioButton", 2).IsOn());
  EXPECT_TRUE(NextShown());
  EXPECT_EQ(q.page_list[1]->Data(), "0,1") << "in first-change order: r2, then r1";
  rig->Tap("QuestNext");
  EXPECT_EQ(q.page_number, 2);
  EXPECT_TRUE(BackShown());
  EXPECT_FALSE(NextShown());
  // A text: next shows with text, hides when it is cleared again.
  Type("hello\nthere");
  EXPECT_EQ(q.page_list[2]->Data(), "hellothere");
  EXPECT_TRUE(NextShown());
  Type("");
  EXPECT_FALSE(NextShown());
  // Back to page 1: back hides, next shows; forward again: page 2 keeps its answered state.
  rig->Tap("QuestBack");
  EXPECT_EQ(q.page_number, 1);
  EXPECT_FALSE(BackShown());
  EXPECT_TRUE(NextShown());
  rig->Tap("QuestNext");
  EXPECT_EQ(q.page_number, 2);
  EXPECT_TRUE(NextShown()) << "page 2 was answered once";
  Type("x");
  rig->Tap("QuestNext");
  // The last question: send, not next, once answered; check boxes cleared again hide it.
  EXPECT_EQ(q.page_number, 3);
  EXPECT_FALSE(NextShown());
  EXPECT_FALSE(SendShown());
  rig->Tap(rig->Row("CheckBox", 1).owner());
  EXPECT_TRUE(SendShown());
  rig->Tap(rig->Row("CheckBox", 1).owner());
  EXPECT_FALSE(SendShown()) << "every check box cleared";
  rig->Tap(rig->Row("CheckBox", 3).owner());
  EXPECT_TRUE(SendShown());
  // Next at the end stays on the end; back leaves the send button behind.
  q.NextPage();
  EXPECT_EQ(q.page_number, 3);
  rig->Tap("QuestBack");
  EXPECT_EQ(q.page_number, 2);
  EXPECT_FALSE(SendShown());
  EXPECT_TRUE(NextShown());
}

TEST_F(QuestionnairePanel, TheAnswerTextJoinsThePagesAndKeepsAnEmptyTextBetweenItsNeighbours) {
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {{"good", "0,1&good&1,0,1"}, {"", "0,1&&1,0,1"}};
  for (const Case& c : cases) {
    SetUp();
    Open();
    auto& q = rig->q();
    q.AnswerButton();
    rig->Row("RadioButton", 1).Set(true);
    rig->Row("RadioButton", 2).Set(true);
    q.NextPage();
    Type(c.text + "!");
    Type(c.text);
    q.NextPage();
    rig->Row("CheckBox", 1).Set(true);
    rig->Row("CheckBox", 2).Set(true);
    rig->Row("CheckBox", 2).Set(false);
    rig->Row("CheckBox", 3).Set(true);
    EXPECT_EQ(q.DataCreate(), c.want);
    rig->app().Step();
    EXPECT_TRUE(rig->Shown("PageZ1_Send"));
    EXPECT_FALSE(rig->Shown("Page04"));
    EXPECT_FALSE(rig->Shown("QuestTitle"));
    EXPECT_FALSE(SendShown());
    EXPECT_FALSE(BackShown());
    EXPECT_EQ(rig->Flag(), 0) << "nothing is stored before the server accepted the answers";
    q.TransmissionEnd();
    rig->app().Step();
    EXPECT_TRUE(rig->Shown("PageZ2_End"));
    EXPECT_FALSE(rig->Shown("PageZ1_Send"));
    EXPECT_EQ(rig->Find("QuestTitle")->Get<Label>()->text, "Thanks");
    EXPECT_EQ(rig->Find("QuestLastWording")->Get<Label>()->text, "Bye");
    EXPECT_EQ(rig->Flag(), 1);
  }
}

TEST_F(QuestionnairePanel, NoStoresTheFlagLaterKeepsThePageAndAnUnbuiltPanelNeverShows) {
  // Not built: a request to show is refused.
  rig->q().IsActive(true);
  EXPECT_FALSE(rig->q().IsActive());
  Open();
  auto& q = rig->q();
  q.AnswerButton();
  q.NextButtonActive(true);
  q.NextPage();
  q.LaterAnswerButton();
  EXPECT_FALSE(q.IsActive());
  EXPECT_EQ(rig->Flag(), 0);
  q.IsActive(true);
  EXPECT_EQ(q.page_number, 2) << "reopened where the player left";
  rig->app().Step();
  EXPECT_TRUE(rig->Shown("Page03"));
  q.NoAnswerButton();
  EXPECT_FALSE(q.IsActive());
  EXPECT_EQ(rig->Flag(), 1);
}

TEST_F(QuestionnairePanel, DefinitionsThatBuildNothing) {
  struct Case {
    std::string what, text;
    bool enabled;  // false: switched off for the run
  } cases[] = {
      {"switched off", "アンケート/オフ", false},
      {"switched off after its title", "タイトル/T\nアンケート/オフ\nラジオボタン/Q/a\nラスト/L",
       false},
      {"never switched on", "タイトル/T\nラジオボタン/Q/a\nラスト/L", true},
      {"a malformed line", "タイトル/T\nアンケート/オン\nラジオボタン/Q\nラスト/L", true},
      {"no title", "アンケート/オン\nラジオボタン/Q/a\nチェックボックス/C/a\nラスト/L", true},
  };
  for (const Case& c : cases) {
    SetUp();
    auto& q = rig->q();
    EXPECT_FALSE(q.Create(c.text)) << c.what;
    EXPECT_FALSE(q.IsCreate) << c.what;
    EXPECT_EQ(q.enabled, c.enabled) << c.what;
    EXPECT_EQ(q.max_page, 0) << c.what;
    q.IsActive(true);
    EXPECT_FALSE(q.IsActive()) << c.what;
    EXPECT_EQ(rig->Flag(), 0) << c.what << ": the flag is not stored";
  }
}

TEST_F(QuestionnairePanel, WithoutAClosingLineTheSendingPageStaysAndNoFlagIsStored) {
  Open("タイトル/T\nアンケート/オン\nラジオボタン/Q/a,b\nラジオボタン/Q2/a,b");
  auto& q = rig->q();
  EXPECT_EQ(q.max_page, 1) << "the last record is taken for the closing line";
  q.AnswerButton();
  q.DataCreate();
  q.TransmissionEnd();
  rig->app().Step();
  EXPECT_TRUE(rig->Shown("PageZ1_Send"));
  EXPECT_FALSE(rig->Shown("PageZ2_End"));
  EXPECT_EQ(rig->Flag(), 0);
}

TEST(QuestionnaireFlag, AFinishedQuestionnaireIsNeitherBuiltNorOffered) {
  QuestionnaireRig rig("flagged", nullptr, 1);
  auto& q = rig.q();
  EXPECT_TRUE(q.IsFlag);
  EXPECT_FALSE(q.enabled);
  rig.app().Step(60 * 8);
  EXPECT_TRUE(rig.Shown("ClosingHome"));
  EXPECT_FALSE(rig.Shown("QuestOpenBtn"));
  EXPECT_TRUE(q.Create(kDefinition));
  q.IsActive(true);
  EXPECT_FALSE(q.IsActive()) << "refused while the flag is set";
}

}  // namespace
}  // namespace qm::test
