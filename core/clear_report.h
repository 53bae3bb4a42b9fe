// How a stage clear reaches the log server: a small transmission interface and its HTTP
// implementation (a POST of a form, awaited frame by frame with a time-out on the game clock).
// It does not decide when to report; the clear panel does.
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

// POSTs `log_server` + "api/escape/appli_log.php" with the identity fields "hash", "os", "aid"
// ahead of the given ones. Sends nothing without a log server or before the install cookie
// exists; gives up after `timeout` seconds of game time.
class HttpClearReporter : public ClearReporter {
 public:
  static constexpr std::string_view kPath = "api/escape/appli_log.php";
  HttpClearReporter(Engine& engine, std::string log_server, std::string app_id)
      : engine_(engine), log_server_(std::move(log_server)), app_id_(std::move(app_id)) {}
  Seq LogToServer(FormFields fields) override;
  double timeout = 5.0;
  std::string os = "android";

 private:
  Engine& engine_;
  std::string log_server_, app_id_;
};

}  // namespace qm
