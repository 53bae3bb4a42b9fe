// Waiting on one HTTP request from a timed sequence: frame by frame until it is done or a time-out
// on the game clock has passed. Also what counts as a request's error. It starts and releases no
// request; the caller owns it.
#pragma once

#include <string>

#include "engine/sequence.h"
#include "platform/http.h"

namespace qm {

class Engine;

// Notes the game time at its first step; then, on that step and once a frame, finishes when the
// request is done, or sets `*timed_out` (when given) once `timeout` seconds have passed. It ends
// one frame after it sees either, so a caller that waits and then reads `*timed_out` sees its
// own request's state. `*timed_out` is cleared on the first step.
Seq ResponceCheckForTimeOutWWW(Engine& engine, const HttpRequest& request, double timeout,
                               bool* timed_out = nullptr);

// The error text of a finished request: empty when it was answered with a 2xx code; the client's
// text for a transport failure; "HTTP " + code for any other answer.
std::string RequestError(const HttpRequest& request);

}  // namespace qm
