/*
 * Waits on a request frame by frame against the game clock, and turns a finished request into an
 * error text.
 */
#include "net/request_watch.h"

#include "engine/engine.h"

namespace qm {

Seq ResponceCheckForTimeOutWWW(Engine& engine, const HttpRequest& request, double timeout,
                               bool* timed_out) {
  const double started = engine.time();
  if (timed_out) *timed_out = false;
  // Done is tested before the clock, so a request that finishes on the very frame the limit passes
  // is not marked as timed out.
  while (!request.Done()) {
    if (engine.time() - started >= timeout) {
      if (timed_out) *timed_out = true;
      break;
    }
    co_await NextFrame{};
  }
  co_await NextFrame{};
}

std::string RequestError(const HttpRequest& request) {
  if (request.Failed()) return request.Error().empty() ? "the request failed" : request.Error();
  const long code = request.ResponseCode();
  if (code >= 200 && code < 300) return {};
  return "HTTP " + std::to_string(code);
}

}  // namespace qm
