// The game's questionnaire: the panel's button handlers, and the sending of the answer text to
// the fallback content server (POST to "tovelkar/answer.php"). The closing page shows, and
// "アンケート" = 1 is stored, only once the server answered "ok"; on a failure the sending page
// says so and offers to send again, with the answers kept.
#pragma once

#include <memory>
#include <string>

#include "platform/http.h"
#include "questionnaire/questionnaire_base.h"

namespace qm::UIQuestionnaire {

class AppliQuestionnaire : public QuestionnaireBase {
 public:
  static constexpr std::string_view kTypeName = "AppliQuestionnaire";
  static constexpr std::string_view kAnswerFile = "answer.php";
  // What the server answers when it kept the answers.
  static constexpr std::string_view kAccepted = "ok";

  // --- scene configuration: the sending page's parts ---
  Label* send_status = nullptr;         // what the sending is doing, or why it failed
  Object* send_again_button = nullptr;  // shown after a failed send
  std::string sending_text = "Sending...";
  std::string failed_text = "The answers could not be sent.";

  static void Bind(AppliQuestionnaire& self, Binder& b);

  void OnAnswer() { AnswerButton(); }
  void OnNoAnswer() { NoAnswerButton(); }
  void OnLaterAnswer() { LaterAnswerButton(); }
  void OnClose() { LaterAnswerButton(); }
  // The answer text built, the sending page shown, and the answers sent.
  void OnTransmission();
  // After a failed send: the kept answers sent again.
  void OnSendAgain();

  // The answer endpoint: https fallback root + kFolder + kAnswerFile; empty without a fallback.
  std::string AnswerUrl() const;
  // The answer text being sent or waiting to be sent again ("" before the send).
  const std::string& pending_answer() const { return pending_answer_; }
  bool sending() const { return sending_; }
  // Whether the last send failed (the sending page offers to send again).
  bool send_failed() const { return send_failed_; }

  std::string_view TypeName() const override { return kTypeName; }
  std::string Describe() const override;

 private:
  // Timed: POSTs the kept answer text and waits for the answer (kTimeout on the game clock).
  Seq ITransmission();
  void ShowStatus(const std::string& text, bool offer_again);

  std::string pending_answer_;
  bool sending_ = false;
  bool send_failed_ = false;
  SequenceHandle send_seq_;
};

}  // namespace qm::UIQuestionnaire
