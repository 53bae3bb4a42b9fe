// The reports to the maker's servers: POSTs and GETs carrying the identity fields (install cookie,
// OS, app id), the clear log, and the player data summary of a placed component. Nothing goes out
// before the install cookie exists; no retries; each request fills its own outcome.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object.h"
#include "engine/sequence.h"
#include "loader/binder.h"
#include "net/busy_indicator.h"
#include "net/transmission_fields.h"
#include "net/transmission_outcome.h"
#include "platform/http.h"

namespace qm::VornTransmission {

class DataTransmission : public Component {
 public:
  static constexpr std::string_view kTypeName = "DataTransmission";
  static constexpr double kTimeout = 5.0;  // seconds of game time per report
  static constexpr std::string_view kOs = "android";
  static constexpr std::string_view kVersion = "100";
  static constexpr std::string_view kLogPath = "api/escape/appli_log.php";

  // --- shared by every request (main loop only) ---
  // Run when a request of IPostRequest/IGetRequest/LogToServer succeeds, or fails (an error or a
  // time-out). Every request runs them: a caller that wants only its own outcome passes one.
  static inline std::function<void()> SuccessAction;
  static inline std::function<void()> ErrAction;
  static inline bool IsDone = false;     // cleared by RequestWWWFaild; nothing sets it
  static inline bool IsTimeout = false;  // as the most recent watcher left it

  // Timed: a form POST to `url` of "hash" (the install cookie as stored), "os", "aid", then the
  // given fields in order (texts and integers; other values are left out). Sends nothing, and
  // runs no callback, before the install cookie exists; warns "aid None!!!" and sends nothing
  // without an app id. Waits at most kTimeout; a time-out aborts and counts as an error. `outcome`
  // (optional) is filled before the sequence ends.
  static Seq IPostRequest(Engine& engine, std::string url, std::vector<PostData> postdata,
                          Outcome outcome = nullptr);
  // Timed: a GET of `url` + "?hash=..&os=..&aid=.." + the given parameters, every key and value
  // percent-encoded. Otherwise as IPostRequest.
  static Seq IGetRequest(Engine& engine, std::string url, std::vector<GetData> getdata,
                         Outcome outcome = nullptr);
  // Timed: IPostRequest to the log server's kLogPath. Nothing is sent while no content server is
  // configured.
  static Seq LogToServer(Engine& engine, std::vector<PostData> postdata, Outcome outcome = nullptr);
  // The log server's root: the base URL without its last path segment "velmarisk"
  // ("https://host/velmarisk/" -> "https://host/"); a base URL without that segment is kept,
  // ending in "/". Empty for an empty base URL.
  static std::string LogServerRoot(std::string_view base_url);
  // LogServerRoot(the current base URL) + kLogPath; empty when no content server is configured.
  static std::string LogUrl(Engine& engine);
  // The app's id on the log server (configuration); empty when none is configured.
  static std::string GetAID(Engine& engine);
  // Timed: the shared watcher: waits for `request` up to `timeout` s and sets IsTimeout.
  static Seq ResponceCheckForTimeOutWWW(Engine& engine, const HttpRequest& request, double timeout);

  static void PlayerDataTransmission() {}
  static void PlayerDataTransmissionToForm() {}

  // --- the placed component ---
  bool transmission = false;     // whether DataCreate/DataCreateToFrom really send
  std::string member_check_url;  // where Transmission posts; empty: the configured one
  bool auto_start = false;       // scene field "auto": run DataCreate when the component starts
  BusyIndicator busy;            // shown while a summary is being made and sent
  // The summary's bound: the client's default time-out (a time-out is an error).
  double timeout_seconds = HttpOptions().timeout_seconds;

  static void Bind(DataTransmission& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }
  void Awake() override;
  Seq Start() override;

  // Clears IsDone.
  void RequestWWWFaild() { IsDone = false; }
  void _PlayerDataTransmission();
  void _PlayerDataTransmissionToForm();
  // Timed: posts "myHash=" + the "hash" preference + "&os=android&version=100" (values
  // percent-encoded) as the one field "d" when `transmission` is set.
  Seq DataCreate(Outcome outcome = nullptr);
  // Timed: the same summary as the fields "myHash" and "os".
  Seq DataCreateToFrom(Outcome outcome = nullptr);
  // Timed: the POST itself to member_check_url ("d" = the text, or the form as given), bounded
  // by the client's default time-out; no callback runs. Nothing is sent to an address that is not
  // https.
  Seq Transmission(std::string arg_cryptdata, Outcome outcome = nullptr);
  Seq Transmission(FormFields form, Outcome outcome = nullptr);

  // The summary text DataCreate posts.
  std::string SummaryText() const;
  std::string Describe() const override;

 private:
  Seq Post(FormFields form, Outcome outcome);
};

}  // namespace qm::VornTransmission
