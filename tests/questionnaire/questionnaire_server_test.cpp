// The questionnaire against the reference server: the definition downloaded over https from the
// fallback root, the answers POSTed to the answer endpoint and stored by the server, the flag
// written only once the server accepted them, and a failed send kept and sent again.
#include <gtest/gtest.h>

#include "questionnaire_rig.h"

namespace qm::test {
namespace {

// Waits (real time, as the network needs) until `done`.
bool Until(QuestionnaireRig& rig, const std::function<bool()>& done, double seconds = 10) {
  return PumpUntil(rig.engine(), done, seconds);
}

// Answers the shipped questionnaire page by page through taps: the first answer of each
// choice page, `text` on the free-text page; ends on the last question page.
void AnswerAll(QuestionnaireRig& rig, const std::string& text) {
  auto& q = rig.q();
  rig.Tap("QuestAnswer");
  while (true) {
    Object& page = rig.Page();
    if (Object* w = page.ChildNamed("InputSpace"); w && w->active_self()) {
      w->ChildNamed("QuestField")->Get<TextField>()->SetText(text);
    } else {
      for (const char* kind : {"RadioButton", "CheckBox"})
        if (Object* c = page.ChildNamed(kind); c && c->active_self())
          rig.Tap(rig.Row(kind, 1).owner());
    }
    if (q.page_number == q.max_page) return;
    ASSERT_TRUE(rig.Shown("QuestNext")) << "page " << q.page_number;
    rig.Tap("QuestNext");
  }
}

std::vector<server::Form> Answers(LiveServer& server) {
  return server.server().store().FormsFor("/tovelkar/answer.php");
}

TEST(QuestionnaireServer, TheAnswersReachTheServerBeforeTheFlagIsStored) {
  LiveServer server;
  QuestionnaireRig rig("server_answered", &server);
  auto& q = rig.q();
  EXPECT_EQ(q.DefinitionUrl(), "https://" + server.host() + "/tovelkar/questionnaire.txt");
  EXPECT_EQ(q.AnswerUrl(), "https://" + server.host() + "/tovelkar/answer.php");
  ASSERT_TRUE(Until(rig, [&] { return q.IsCreate; })) << rig.Errors();
  EXPECT_EQ(q.max_page, 5);
  ASSERT_TRUE(Until(rig, [&] { return rig.Shown("QuestOpenBtn"); }));
  rig.Tap("QuestOpenBtn");
  ASSERT_TRUE(q.IsActive());
  EXPECT_FALSE(rig.Shown("QuestOpenBtn"));
  AnswerAll(rig, "みんな、ありがとう & またね");
  ASSERT_TRUE(rig.Shown("QuestSend"));
  rig.Tap("QuestSend");
  EXPECT_TRUE(rig.Shown("PageZ1_Send"));
  ASSERT_TRUE(Until(rig, [&] { return rig.Shown("PageZ2_End"); })) << rig.Errors();
  EXPECT_EQ(rig.Flag(), 1);
  const auto forms = Answers(server);
  ASSERT_EQ(forms.size(), 1u);
  EXPECT_EQ(forms[0], (server::Form{{"answer", "1&1&1&1&みんな、ありがとう & またね"},
                                    {"os", "android"},
                                    {"version", "100"}}));
  // Closed after finishing: the opener does not come back.
  rig.Tap("QuestDone");
  EXPECT_FALSE(q.IsActive());
  rig.app().Step(5);
  EXPECT_FALSE(rig.Shown("QuestOpenBtn"));
}

TEST(QuestionnaireServer, AFailedSendKeepsTheAnswersAndSendsThemAgainOnceTheServerIsBack) {
  LiveServer server;
  QuestionnaireRig rig("server_failed", &server);
  auto& q = rig.q();
  ASSERT_TRUE(Until(rig, [&] { return q.IsCreate; })) << rig.Errors();
  server.SetFaults({{"/tovelkar/answer.php", {{"status", 500}}}});
  rig.app().Step(60 * 7);
  q.IsActive(true);
  AnswerAll(rig, "again");
  q.OnTransmission();
  ASSERT_TRUE(Until(rig, [&] { return q.send_failed(); }));
  EXPECT_EQ(rig.Flag(), 0) << "a refused send is no success";
  EXPECT_TRUE(rig.Shown("PageZ1_Send"));
  EXPECT_TRUE(rig.Shown("QuestSendAgain"));
  EXPECT_FALSE(rig.Shown("PageZ2_End"));
  EXPECT_EQ(rig.Find("QuestSendStatus")->Get<Label>()->text, q.failed_text);
  const std::string kept = q.pending_answer();
  EXPECT_EQ(kept, "1&1&1&1&again");
  EXPECT_TRUE(Answers(server).empty()) << "the fault refused it before it was stored";

  server.SetFaults(nlohmann::json::object());
  rig.Tap("QuestSendAgain");
  EXPECT_FALSE(rig.Shown("QuestSendAgain"));
  ASSERT_TRUE(Until(rig, [&] { return rig.Shown("PageZ2_End"); })) << rig.Errors();
  EXPECT_EQ(rig.Flag(), 1);
  const auto forms = Answers(server);
  ASSERT_EQ(forms.size(), 1u);
  EXPECT_EQ(forms[0].at(0), (std::pair<std::string, std::string>{"answer", kept}));
}

TEST(QuestionnaireServer, AnAnswerOtherThanOkIsAFailedSend) {
  LiveServer server;
  server.CopyData();
  server.WriteAnswer("tovelkar/answer.php", "error: database is down");
  QuestionnaireRig rig("server_not_ok", &server);
  auto& q = rig.q();
  ASSERT_TRUE(Until(rig, [&] { return q.IsCreate; })) << rig.Errors();
  rig.app().Step(60 * 7);
  q.IsActive(true);
  AnswerAll(rig, "x");
  q.OnTransmission();
  ASSERT_TRUE(Until(rig, [&] { return q.send_failed(); }));
  EXPECT_EQ(rig.Flag(), 0);
  EXPECT_TRUE(rig.Shown("QuestSendAgain"));
}

TEST(QuestionnaireServer, AMissingDefinitionBuildsNothingAndTheOpenerNeverShows) {
  LiveServer server;
  server.SetFaults({{"/tovelkar/questionnaire.txt", {{"status", 404}}}});
  QuestionnaireRig rig("server_no_definition", &server);
  auto& q = rig.q();
  rig.app().Step(60 * 8);
  ASSERT_TRUE(
      Until(rig, [&] { return !server.RequestsTo("/tovelkar/questionnaire.txt").empty(); }));
  rig.app().Step(30);
  EXPECT_FALSE(q.IsCreate);
  EXPECT_TRUE(rig.Shown("ClosingHome"));
  EXPECT_FALSE(rig.Shown("QuestOpenBtn"));
}

}  // namespace
}  // namespace qm::test
