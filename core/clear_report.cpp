#include "core/clear_report.h"

#include <fmt/format.h>

#include "engine/debug.h"
#include "engine/engine.h"
#include "persistence/save_keys.h"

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
  return "?";
}

Seq HttpClearReporter::LogToServer(FormFields fields) {
  Platform& p = engine_.platform();
  if (log_server_.empty() || !p.http || !p.prefs) {
    last_ = ReportOutcome::NotSent;
    Debug::Log("clear report: no log server configured; not sent");
    co_return;
  }
  // Requests to the content servers go out only once the install cookie exists.
  if (keys::Read(*p.prefs, keys::kCookie).empty()) {
    last_ = ReportOutcome::NotSent;
    Debug::Log("clear report: no install cookie yet; not sent");
    co_return;
  }
  // Built by appending: brace-initialised lists inside coroutines are miscompiled by GCC 12.
  FormFields form;
  form.emplace_back("hash", keys::Read(*p.prefs, keys::kHash));
  form.emplace_back("os", os);
  form.emplace_back("aid", app_id_);
  form.insert(form.end(), fields.begin(), fields.end());
  const std::string url = log_server_ + std::string(kPath);
  std::unique_ptr<HttpRequest> req = p.http->Post(url, form);
  if (!req) {
    last_ = ReportOutcome::Failed;
    Debug::LogWarning("clear report: the request could not be made");
    co_return;
  }
  const double started = engine_.time();
  while (!req->Done() && engine_.time() - started < timeout) co_await NextFrame{};
  if (!req->Done()) {
    req->Abort();
    last_ = ReportOutcome::TimedOut;
    Debug::LogWarning(fmt::format("clear report: no answer from {} in {} s", url, timeout));
  } else if (req->Failed() || req->ResponseCode() != 200) {
    last_ = ReportOutcome::Failed;
    Debug::LogWarning(fmt::format("clear report to {} failed: {} (code {})", url, req->Error(),
                                  req->ResponseCode()));
  } else {
    last_ = ReportOutcome::Sent;
    Debug::Log("clear report sent");
  }
}

}  // namespace qm
