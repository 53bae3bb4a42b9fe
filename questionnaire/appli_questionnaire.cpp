/*
 * Sends the questionnaire's answer text as a form POST and turns the outcome into either the
 * closing step or an offer to try again. OnTransmission builds and keeps the text, and OnSendAgain
 * reuses it; both start the same sequence, which reports its progress through two flags. A send in
 * progress blocks both entries, and a retry also needs an earlier failure.
 */
#include "questionnaire/appli_questionnaire.h"

#include <fmt/format.h>

#include "engine/debug.h"
#include "engine/engine.h"
#include "net/data_transmission.h"
#include "net/request_watch.h"
#include "net/server_examination.h"

namespace qm::UIQuestionnaire {

void AppliQuestionnaire::Bind(AppliQuestionnaire& self, Binder& b) {
  QuestionnaireBase::Bind(self, b);
  b.Ref("send_status", self.send_status);
  b.Ref("send_again_button", self.send_again_button);
  b.Field("sending_text", self.sending_text);
  b.Field("failed_text", self.failed_text);
}

std::string AppliQuestionnaire::AnswerUrl() const {
  const ServiceConfig* c = engine().platform().services;
  const std::string root = c ? ServerExamination::RootUrl(c->fallback_host) : std::string();
  // An empty root is passed on as it is, so the sequence can tell "no server" from a real address.
  return root.empty() ? root : root + std::string(kFolder) + std::string(kAnswerFile);
}

void AppliQuestionnaire::OnTransmission() {
  if (sending_) return;
  // Built before the sequence starts, because the sequence reads the member and a retry must send
  // the same text.
  pending_answer_ = DataCreate();
  send_seq_ = owner().StartSequence(ITransmission(), "AppliQuestionnaire.ITransmission");
}

void AppliQuestionnaire::OnSendAgain() {
  if (sending_ || !send_failed_) return;
  send_seq_ = owner().StartSequence(ITransmission(), "AppliQuestionnaire.ITransmission");
}

void AppliQuestionnaire::ShowStatus(const std::string& text, bool offer_again) {
  if (send_status) send_status->text = text;
  if (send_again_button) send_again_button->SetActive(offer_again);
}

Seq AppliQuestionnaire::ITransmission() {
  sending_ = true;
  send_failed_ = false;
  ShowStatus(sending_text, false);
  // Gives the sending text a frame on screen, even when the attempt then fails at once for want of
  // a server.
  co_await NextFrame{};
  Engine& e = engine();
  const std::string url = AnswerUrl();
  std::string failure;
  if (url.empty() || !e.platform().http) {
    failure = "no fallback content server is configured";
  } else {
    const FormFields form{{"answer", pending_answer_},
                          {"os", std::string(VornTransmission::DataTransmission::kOs)},
                          {"version", std::string(VornTransmission::DataTransmission::kVersion)}};
    std::unique_ptr<HttpRequest> req = e.platform().http->Post(url, form);
    bool timed_out = false;
    co_await ResponceCheckForTimeOutWWW(e, *req, kTimeout, &timed_out);
    // Tested before the request's own error, since a request that ran out of time is still open
    // and has to be aborted.
    if (timed_out) {
      req->Abort();
      failure = fmt::format("no answer in {:.0f} s", kTimeout);
    } else if (std::string error = RequestError(*req); !error.empty()) {
      failure = error;
    } else {
      std::string body = req->Body();
      // Trailing line ends and spaces are tolerated: "ok\r\n" is accepted, while " ok" or an empty
      // body is a failure.
      while (!body.empty() && (body.back() == '\n' || body.back() == '\r' || body.back() == ' '))
        body.pop_back();
      if (body != kAccepted)
        failure = fmt::format("the server answered \"{}\"", body.substr(0, 40));
    }
  }
  // Cleared on both outcomes before the page is updated; otherwise OnSendAgain would return early.
  sending_ = false;
  if (!failure.empty()) {
    // The answers stay kept for the next try; nothing is stored.
    send_failed_ = true;
    Debug::LogWarning(fmt::format("questionnaire: the answers were not sent to {}: {}",
                                  url.empty() ? "(no server)" : url, failure));
    ShowStatus(failed_text, true);
    co_return;
  }
  ShowStatus("", false);
  TransmissionEnd();
}

std::string AppliQuestionnaire::Describe() const {
  return QuestionnaireBase::Describe() + (sending_       ? ", sending"
                                          : send_failed_ ? ", send failed (kept)"
                                                         : "");
}

}  // namespace qm::UIQuestionnaire
