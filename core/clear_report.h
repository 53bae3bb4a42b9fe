// How a stage clear reaches the log server: a small reporting interface and its implementation
// through the game's report utility (DataTransmission's clear log, 5 s on the game clock). It does
// not decide when to report; the clear panel does.
#pragma once

#include <string>

#include "engine/sequence.h"
#include "platform/http.h"

namespace qm {

class Engine;

// The outcome of the last report, for logs and checks.
enum class ReportOutcome { None, NotSent, Sent, Failed, TimedOut };
std::string_view ReportOutcomeName(ReportOutcome o);

class ClearReporter {
 public:
  virtual ~ClearReporter() = default;
  // Timed: sends the play log with these fields and ends when it is finished (or given up).
  virtual Seq LogToServer(FormFields fields) = 0;
  ReportOutcome last_outcome() const { return last_; }

 protected:
  ReportOutcome last_ = ReportOutcome::None;
};

// Sends the clear log through DataTransmission::LogToServer: the log server root (from the
// content server's base URL) + "api/escape/appli_log.php", with "hash" (the install cookie),
// "os" and "aid" ahead of the given fields. Sends nothing before the install cookie exists or
// while no content server is configured; gives up after 5 s of game time (reported as TimedOut).
class HttpClearReporter : public ClearReporter {
 public:
  explicit HttpClearReporter(Engine& engine) : engine_(engine) {}
  Seq LogToServer(FormFields fields) override;

 private:
  Engine& engine_;
};

}  // namespace qm
