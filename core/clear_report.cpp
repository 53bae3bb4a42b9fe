/*
 * Sends one clear report and turns the transmission's result into last_, which keeps the previous
 * report's outcome until the awaited send has ended.
 */
#include "core/clear_report.h"

#include "engine/debug.h"
#include "engine/engine.h"
#include "net/data_transmission.h"

namespace qm {

std::string_view ReportOutcomeName(ReportOutcome o) {
  switch (o) {
    case ReportOutcome::None:
      return "none";
    case ReportOutcome::NotSent:
      return "not sent";
    case ReportOutcome::Sent:
      return "sent";
    case ReportOutcome::Failed:
      return "failed";
    case ReportOutcome::TimedOut:
      return "timed out";
  }
  // Reached only when the value matches no enumerator, for example after a cast from an integer.
  return "?";
}

Seq HttpClearReporter::LogToServer(FormFields fields) {
  using namespace VornTransmission;
  std::vector<PostData> postdata;
  // The coroutine holds its own copy of the fields, so the values can be moved out.
  for (auto& [key, value] : fields) postdata.emplace_back(key, std::move(value));
  const Outcome outcome = MakeOutcome();
  co_await DataTransmission::LogToServer(engine_, std::move(postdata), outcome);
  switch (outcome->result) {
    case TransmissionResult::Success:
      last_ = ReportOutcome::Sent;
      Debug::Log("clear report sent");
      break;
    case TransmissionResult::TimedOut:
      last_ = ReportOutcome::TimedOut;
      break;
    case TransmissionResult::Error:
      last_ = ReportOutcome::Failed;
      break;
    case TransmissionResult::NotSent:
    // A send that ends with its result still Pending counts as not sent.
    case TransmissionResult::Pending:
      last_ = ReportOutcome::NotSent;
      Debug::Log("clear report not sent: " + outcome->error);
      break;
  }
}

}  // namespace qm
