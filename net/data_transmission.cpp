/*
 * Sends reports and the player summary over HTTP as sequences that wait for the answer. The static
 * requests pass through Check first; when it yields Open they build the identity fields, wait in
 * AwaitAnswer with kTimeout as the bound, then hand the outcome and the two shared callbacks to
 * Deliver. LogToServer works out its address and goes on through IPostRequest. The placed
 * component takes another path: Awake settles the address, DataCreate or DataCreateToFrom makes
 * the summary, and both end in Post, which passes no callbacks. SuccessAction, ErrAction and
 * IsTimeout are static, so overlapping requests share them.
 */
#include "net/data_transmission.h"

#include "engine/debug.h"
#include "engine/engine.h"
#include "net/report_exchange.h"
#include "net/request_watch.h"
#include "net/server_examination.h"
#include "persistence/save_keys.h"

namespace qm::VornTransmission {

namespace {

constexpr std::string_view kWho = "DataTransmission";

// The identity fields every report starts with, in order.
FormFields IdentityFields(const PreferenceStore& prefs, const std::string& aid) {
  FormFields fields;
  fields.emplace_back("hash", keys::Read(prefs, keys::kCookie));
  fields.emplace_back("os", std::string(DataTransmission::kOs));
  fields.emplace_back("aid", aid);
  return fields;
}

// Why a report cannot go out (Open when it can), checked in this order: without the install
// cookie nothing at all happens (no log, no callback); with no server configured nothing is sent.
enum class Gate { Open, NoCookie, NoAid, NotConfigured, BadAddress };

// Open promises that prefs and http are not null, and the requests dereference both without asking
// again. The empty address is tested ahead of the app id, so when both are lacking the answer is
// NotConfigured and no "aid None!!!" warning is logged.
Gate Check(Engine& engine, const std::string& url) {
  Platform& p = engine.platform();
  if (!p.prefs || !keys::Has(*p.prefs, keys::kCookie)) return Gate::NoCookie;
  if (!p.http || url.empty()) return Gate::NotConfigured;
  if (DataTransmission::GetAID(engine).empty()) return Gate::NoAid;
  if (!IsReportAddress(url)) return Gate::BadAddress;
  return Gate::Open;
}

// Logs why nothing was sent (the cookie's absence silently) and marks the outcome.
void NotSent(Gate gate, std::string_view op, const std::string& url, TransmissionOutcome& out) {
  // The requests end right after this without reaching Deliver, so a caller learns of the refusal
  // from the outcome and not from a callback.
  out.result = TransmissionResult::NotSent;
  switch (gate) {
    case Gate::NoAid:
      out.error = "no app id";
      Debug::LogWarning("aid None!!!");
      break;
    case Gate::NotConfigured:
      out.error = "no server configured";
      Debug::Log(fmt::format("DataTransmission-->{}: no server configured; nothing sent", op));
      break;
    case Gate::BadAddress:
      out.error = "not an https address";
      Debug::LogWarning(fmt::format(
          "DataTransmission-->{}: refused to send to \"{}\" (only https addresses)", op, url));
      break;
    case Gate::NoCookie:
      out.error = "no install cookie";
      break;
    case Gate::Open:
      break;
  }
}

// The identity fields percent-encoded, then the caller's parameters in their own text form.
std::string QueryWith(const FormFields& identity, const std::vector<GetData>& getdata) {
  // No separator is added between the parts, so each parameter's text has to bring its own "&".
  std::string query = QueryString(identity);
  for (const GetData& parameter : getdata) query += parameter.ToString();
  return query;
}

}  // namespace

std::string DataTransmission::GetAID(Engine& engine) {
  const ServiceConfig* c = engine.platform().services;
  return c ? c->and_aid : std::string();
}

std::string DataTransmission::LogServerRoot(std::string_view base_url) {
  std::string s(base_url);
  while (!s.empty() && s.back() == '/') s.pop_back();
  // An address of nothing but slashes ends here too, so the result is never a lone "/".
  if (s.empty()) return {};
  const size_t scheme = s.find("://");
  const size_t path = s.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  if (path != std::string::npos) {
    const size_t last = s.rfind('/');
    if (last >= path && std::string_view(s).substr(last + 1) == "velmarisk") s.erase(last);
  }
  return s + "/";
}

std::string DataTransmission::LogUrl(Engine& engine) {
  const std::string root = LogServerRoot(ServerExamination::Instance(engine).BaseURL());
  return root.empty() ? std::string() : root + std::string(kLogPath);
}

Seq DataTransmission::ResponceCheckForTimeOutWWW(Engine& engine, const HttpRequest& request,
                                                 double timeout) {
  // The flag is the static one, so with several waits running it does not tell which request timed
  // out; the outcome of each request does.
  co_await qm::ResponceCheckForTimeOutWWW(engine, request, timeout, &IsTimeout);
}

Seq DataTransmission::IPostRequest(Engine& engine, std::string url, std::vector<PostData> postdata,
                                   Outcome outcome) {
  // A caller may pass no outcome; making one here lets the rest of the sequence dereference it
  // freely.
  if (!outcome) outcome = MakeOutcome();
  if (const Gate gate = Check(engine, url); gate != Gate::Open) {
    NotSent(gate, "IPostRequest", url, *outcome);
    co_return;
  }
  Platform& p = engine.platform();
  FormFields form = IdentityFields(*p.prefs, GetAID(engine));
  for (const PostData& field : postdata)
    if (std::optional<std::string> text = field.SentText()) form.emplace_back(field.Key(), *text);

  std::unique_ptr<HttpRequest> req = p.http->Post(url, form);
  if (!req) {
    outcome->result = TransmissionResult::Error;
    outcome->error = "the request could not be made";
  } else {
    // The wait works on a reference, so the request has to stay owned by this sequence until the
    // wait is over.
    co_await AwaitAnswer(engine, *req, kTimeout, *outcome, &IsTimeout);
    if (!outcome->timed_out()) Debug::Log("www.text-------->" + outcome->body);
    // The request is released before Deliver, so it is already gone when a callback runs.
    req.reset();
  }
  if (outcome->failed())
    Debug::LogWarning("DataTransmission-->IPostRequest Warning!!!\n" + outcome->error);
  // The callbacks are read now, after the wait: one assigned while the request was under way is
  // the one that counts.
  Deliver(*outcome, SuccessAction, ErrAction, kWho);
}

Seq DataTransmission::IGetRequest(Engine& engine, std::string url, std::vector<GetData> getdata,
                                  Outcome outcome) {
  if (!outcome) outcome = MakeOutcome();
  if (const Gate gate = Check(engine, url); gate != Gate::Open) {
    NotSent(gate, "IGetRequest", url, *outcome);
    co_return;
  }
  Platform& p = engine.platform();
  const FormFields identity = IdentityFields(*p.prefs, GetAID(engine));
  // The "?" is added unconditionally, so the address passed in must not carry a query of its own.
  const std::string full = url + "?" + QueryWith(identity, getdata);
  // The cookie identifies the install: it stays out of the log.
  FormFields shown = identity;
  // Relies on IdentityFields putting "hash" first. A field added ahead of it would be masked in
  // its place and the cookie would show up in the log. The address really requested was built
  // above from the unmasked fields.
  shown.front().second = "***";
  Debug::Log("DataTransmission-->IGetRequest：" + url + "?" + QueryWith(shown, getdata));

  std::unique_ptr<HttpRequest> req = p.http->Get(full);
  if (!req) {
    outcome->result = TransmissionResult::Error;
    outcome->error = "the request could not be made";
  } else {
    co_await AwaitAnswer(engine, *req, kTimeout, *outcome, &IsTimeout);
    req.reset();
  }
  if (outcome->failed())
    Debug::LogWarning("DataTransmission-->IGetRequest Warning!!!\n" + outcome->error);
  Deliver(*outcome, SuccessAction, ErrAction, kWho);
}

Seq DataTransmission::LogToServer(Engine& engine, std::vector<PostData> postdata, Outcome outcome) {
  // Before the install cookie exists nothing is looked up either (the server check included).
  const PreferenceStore* prefs = engine.platform().prefs;
  // The empty address is harmless without the cookie: Check in IPostRequest tests the cookie first
  // and ends silently, before it looks at the address.
  const std::string url = prefs && keys::Has(*prefs, keys::kCookie) ? LogUrl(engine) : "";
  co_await IPostRequest(engine, url, std::move(postdata), std::move(outcome));
}

// --- the placed component ---

void DataTransmission::Bind(DataTransmission& self, Binder& b) {
  b.Field("transmission", self.transmission);
  b.Field("member_check_url", self.member_check_url);
  b.Field("auto", self.auto_start);
}

void DataTransmission::Awake() {
  // An address set in the scene wins over the configured one. The text "None" counts as unset,
  // just like an empty field.
  if (member_check_url.empty() || member_check_url == "None") {
    const ServiceConfig* c = engine().platform().services;
    member_check_url = c ? c->member_check_url : std::string();
  }
}

Seq DataTransmission::Start() {
  if (!auto_start) return {};
  return DataCreate();
}

void DataTransmission::_PlayerDataTransmission() {
  // No outcome is passed, so the result of a summary started this way shows only in the log and on
  // the busy indicator.
  owner().StartSequence(DataCreate(), "DataTransmission.DataCreate");
}

void DataTransmission::_PlayerDataTransmissionToForm() {
  owner().StartSequence(DataCreateToFrom(), "DataTransmission.DataCreateToFrom");
}

// With a stored hash of "abc" this gives "myHash=abc&os=android&version=100". Without a preference
// store the key's default stands in for the hash, so the field is present either way.
std::string DataTransmission::SummaryText() const {
  const PreferenceStore* prefs = engine().platform().prefs;
  FormFields fields;
  fields.emplace_back("myHash",
                      prefs ? keys::Read(*prefs, keys::kHash) : std::string(keys::kHash.def));
  fields.emplace_back("os", std::string(kOs));
  fields.emplace_back("version", std::string(kVersion));
  return QueryString(fields);
}

Seq DataTransmission::DataCreate(Outcome outcome) {
  if (!outcome) outcome = MakeOutcome();
  const std::string text = SummaryText();
  Debug::Log(text);
  // Shown before the switch is tested, so shows() also counts a run that sends nothing. Each way
  // out below has to hide it again.
  busy.Show();
  if (!transmission) {
    busy.Hide();
    outcome->result = TransmissionResult::NotSent;
    co_return;
  }
  Debug::Log(member_check_url);
  co_await Transmission(text, outcome);
  busy.Hide();
  // The indicator is hidden first and the sequence ends a frame later, so whoever waits for it
  // finds the indicator already off.
  co_await NextFrame{};
}

Seq DataTransmission::DataCreateToFrom(Outcome outcome) {
  if (!outcome) outcome = MakeOutcome();
  const PreferenceStore* prefs = engine().platform().prefs;
  FormFields form;
  form.emplace_back("myHash",
                    prefs ? keys::Read(*prefs, keys::kHash) : std::string(keys::kHash.def));
  form.emplace_back("os", std::string(kOs));
  Debug::Log(QueryString(form));
  busy.Show();
  if (!transmission) {
    busy.Hide();
    outcome->result = TransmissionResult::NotSent;
    co_return;
  }
  Debug::Log(member_check_url);
  co_await Transmission(std::move(form), outcome);
  busy.Hide();
  co_await NextFrame{};
}

// Packs the whole summary into one form field, while the other overload sends its fields
// separately.
Seq DataTransmission::Transmission(std::string arg_cryptdata, Outcome outcome) {
  FormFields form;
  form.emplace_back("d", std::move(arg_cryptdata));
  co_await Post(std::move(form), std::move(outcome));
}

Seq DataTransmission::Transmission(FormFields form, Outcome outcome) {
  co_await Post(std::move(form), std::move(outcome));
}

Seq DataTransmission::Post(FormFields form, Outcome outcome) {
  if (!outcome) outcome = MakeOutcome();
  Debug::Log("DataTransmission::Transmission");
  Http* http = engine().platform().http;
  if (!MaySend(http, member_check_url, "DataTransmission::Transmission: the summary", *outcome))
    co_return;
  // The summary has no time-out of its own: the client's default bounds it.
  HttpOptions options;
  options.timeout_seconds = timeout_seconds;
  std::unique_ptr<HttpRequest> req = http->Post(member_check_url, form, options);
  if (!req) {
    outcome->result = TransmissionResult::Error;
    outcome->error = "the request could not be made";
  } else {
    // The same bound goes to the client and to this wait, so the two have to be changed together.
    // IsTimeout is not handed over here, unlike in the two report requests.
    co_await AwaitAnswer(engine(), *req, options.timeout_seconds, *outcome);
    req.reset();
  }
  if (outcome->succeeded())
    Debug::Log("成功 : " + outcome->body);
  else
    Debug::LogWarning("エラー : " + outcome->error);
  // Null callbacks keep a summary from setting off the actions meant for the reports.
  Deliver(*outcome, nullptr, nullptr, kWho);
}

std::string DataTransmission::Describe() const {
  return fmt::format("transmission={} auto={} member_check_url={}", transmission, auto_start,
                     member_check_url.empty() ? "(none)" : member_check_url);
}

}  // namespace qm::VornTransmission
