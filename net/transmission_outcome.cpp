/*
 * Maps a report result to a fixed text.
 */
#include "net/transmission_outcome.h"

namespace qm::VornTransmission {

std::string_view TransmissionResultName(TransmissionResult r) {
  // With no default case, compilers that check enum switches can point out an unhandled result; a
  // value outside the enum reaches "?".
  switch (r) {
    case TransmissionResult::Pending:
      return "pending";
    case TransmissionResult::NotSent:
      return "not sent";
    case TransmissionResult::Success:
      return "success";
    case TransmissionResult::Error:
      return "error";
    case TransmissionResult::TimedOut:
      return "timed out";
  }
  return "?";
}

}  // namespace qm::VornTransmission
