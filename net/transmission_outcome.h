// What became of one report request: not sent, answered, failed or timed out, with the answer's
// code, body and error text, and the caller's own callbacks for it. Each request fills its own
// outcome; the caller holds it (shared), so overlapping requests never read each other's result.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace qm::VornTransmission {

enum class TransmissionResult {
  Pending,   // the request has not finished yet
  NotSent,   // nothing was sent: not configured, no install cookie, no app id, refused address
  Success,   // answered with a 2xx code
  Error,     // a transport failure or another code
  TimedOut,  // no answer within the time-out; the request was aborted
};
std::string_view TransmissionResultName(TransmissionResult r);

struct TransmissionOutcome {
  TransmissionResult result = TransmissionResult::Pending;
  long response_code = 0;
  std::string error;  // why it failed (empty on success and while pending)
  std::string body;   // the answer's body, when there was one

  // Optional: run once when this request's outcome is known, after the shared callbacks. A time-out
  // counts as an error.
  std::function<void()> on_success;
  std::function<void()> on_error;

  bool finished() const { return result != TransmissionResult::Pending; }
  bool succeeded() const { return result == TransmissionResult::Success; }
  bool failed() const {
    return result == TransmissionResult::Error || result == TransmissionResult::TimedOut;
  }
  bool timed_out() const { return result == TransmissionResult::TimedOut; }
};

// Shared between the caller and the request's sequence, which fills it.
using Outcome = std::shared_ptr<TransmissionOutcome>;
inline Outcome MakeOutcome() {
  return std::make_shared<TransmissionOutcome>();
}

}  // namespace qm::VornTransmission
