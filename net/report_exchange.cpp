/*
 * Takes a report from the address check to its callbacks. A sender asks MaySend before making the
 * request, runs AwaitAnswer on the request, then calls Deliver. The steps share one
 * TransmissionOutcome: the first two record what happened and the last picks the callbacks from
 * it.
 */
#include "net/report_exchange.h"

#include <exception>
#include <string>

#include <fmt/format.h>

#include "engine/debug.h"
#include "engine/engine.h"
#include "net/request_watch.h"

namespace qm::VornTransmission {

bool IsReportAddress(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  if (!url.starts_with(kScheme)) return false;
  const std::string_view rest = url.substr(kScheme.size());
  // For the rest "host:81/a" the end is 7 and the host "host:81". With no separator the end is
  // npos and the whole rest is the host.
  const size_t end = rest.find_first_of("/?#");
  const std::string_view host = rest.substr(0, end);
  // Text before an "@" would be user information, with the real host after it. An "@" later in the
  // path is allowed.
  if (host.empty() || host.find('@') != std::string_view::npos) return false;
  for (char c : url)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
  return true;
}

bool MaySend(const Http* http, std::string_view url, std::string_view what,
             TransmissionOutcome& out) {
  // `out` is written only when the answer is false.
  if (!http || url.empty() || url == "None") {
    out.result = TransmissionResult::NotSent;
    out.error = "no report address configured";
    Debug::Log(fmt::format("{}: no address configured; nothing sent", what));
    return false;
  }
  if (!IsReportAddress(url)) {
    out.result = TransmissionResult::NotSent;
    out.error = "not an https address";
    Debug::LogWarning(
        fmt::format("エラー : refused to send {} to \"{}\" (only https addresses)", what, url));
    return false;
  }
  return true;
}

// The references are used again after the wait, so the engine, request, outcome and `timed_out`
// must outlive the sequence.
Seq AwaitAnswer(Engine& engine, HttpRequest& request, double timeout, TransmissionOutcome& out,
                bool* timed_out) {
  bool late = false;
  co_await ResponceCheckForTimeOutWWW(engine, request, timeout, &late);
  if (timed_out) *timed_out = late;
  if (late || !request.Done()) {
    request.Abort();
    out.result = TransmissionResult::TimedOut;
    // The cast drops fractions: 2.5 is reported as 2 s.
    out.error = "no answer within " + std::to_string(static_cast<int>(timeout)) + " s";
    co_return;
  }
  out.response_code = request.ResponseCode();
  out.body = request.Body();
  out.error = RequestError(request);
  out.result = out.error.empty() ? TransmissionResult::Success : TransmissionResult::Error;
}

namespace {
// By value: a callback may replace the one it was called through.
void Run(std::function<void()> fn, std::string_view who) {
  if (!fn) return;
  // An exception stops here, so a failing shared callback does not keep the report's own one from
  // running.
  try {
    fn();
  } catch (const std::exception& e) {
    Debug::LogWarning(std::string(who) + ": a callback failed: " + e.what());
  } catch (...) {
    Debug::LogWarning(std::string(who) + ": a callback failed");
  }
}
}  // namespace

void Deliver(const TransmissionOutcome& out, const std::function<void()>& shared_success,
             const std::function<void()>& shared_error, std::string_view who) {
  // An outcome that neither succeeded nor failed runs no callback.
  if (out.succeeded()) {
    Run(shared_success, who);
    Run(out.on_success, who);
  } else if (out.failed()) {
    Run(shared_error, who);
    Run(out.on_error, who);
  }
}

}  // namespace qm::VornTransmission
