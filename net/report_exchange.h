// One report request in flight: the address check (https only), the wait on the game clock with
// its time-out and abort, and the outcome it fills; then the callbacks. It does not decide what is
// sent, where, or what is logged; the report utilities do.
#pragma once

#include <functional>
#include <string_view>

#include "engine/sequence.h"
#include "net/transmission_outcome.h"
#include "platform/http.h"

namespace qm {
class Engine;
}

namespace qm::VornTransmission {

// Whether a report may go to `url`: an https address with a host ("https://host/..."). Anything
// else is refused unsent, so a configured value can never make the game speak plain http.
bool IsReportAddress(std::string_view url);

// Whether a report named `what` ("the report", "the summary") may be sent to `url` through `http`:
// when there is no client or no address (empty or "None"), or the address is refused, fills `out`
// as NotSent with the reason, logs it (a refused address as a warning) and returns false.
bool MaySend(const Http* http, std::string_view url, std::string_view what,
             TransmissionOutcome& out);

// Timed: waits for `request` until it is done or `timeout` s of game time have passed, then fills
// `out`: TimedOut (the request is aborted), Success (a 2xx answer) or Error with the error text;
// the code and body when there was an answer. `*timed_out` (when given) as the watcher leaves it.
// Ends one frame after it sees the end, like the watcher. `request` must outlive the wait.
Seq AwaitAnswer(Engine& engine, HttpRequest& request, double timeout, TransmissionOutcome& out,
                bool* timed_out = nullptr);

// For a finished outcome: the shared callback of its kind (success, or error for an error and a
// time-out), then the outcome's own. A callback that throws is logged as a warning naming `who`
// and the rest still run.
void Deliver(const TransmissionOutcome& out, const std::function<void()>& shared_success,
             const std::function<void()>& shared_error, std::string_view who);

}  // namespace qm::VornTransmission
