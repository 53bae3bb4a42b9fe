/*
 * Turns a report kind into an address with a query and sends it as a single GET. DataTransmission
 * stores the kind and the send switch on the shared instance and starts DataCreate, which builds
 * `data_url` and passes control to Transmission if sending is on. The result travels back through
 * the shared `outcome`, while the kind, the switch and `data_url` are members and so hold the
 * values of the latest call.
 */
#include "net/appli_data_transmission.h"

#include <fmt/format.h>

#include <chrono>
#include <ctime>

#include "engine/debug.h"
#include "engine/engine.h"
#include "net/report_exchange.h"
#include "persistence/session.h"
#include "platform/http.h"

namespace qm {

namespace {

std::string LocalDate8() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  char text[12];
  // Eight digits and the terminator fit the 12 characters; the date follows the device's time
  // zone, so the key changes at local midnight.
  std::strftime(text, sizeof text, "%Y%m%d", &local);
  return text;
}

// A session value as text, whatever type it was stored with; empty when missing.
std::string SessionText(std::string_view key) {
  if (!Session::HasKey(key)) return {};
  // A value stored with another type raises InvalidCastError, so text is tried first and an
  // integer next: a stage stored as the integer 3 becomes "3".
  try {
    return Session::GetString(key).value_or("");
  } catch (const InvalidCastError&) {
  }
  try {
    return std::to_string(Session::GetInt(key));
  } catch (const InvalidCastError&) {
  }
  return {};
}

}  // namespace

void AppliDataTransmission::Awake() {
  // An instance that CheckInstance turns down gets no set-up here: it is not kept across scenes
  // and receives no address or clock.
  if (!CheckInstance()) return;
  owner().KeepAcrossScenes();
  データ送信 = TransmissionType::する;
  if (URL.empty()) {
    const ServiceConfig* c = engine().platform().services;
    URL = c ? c->report_url : std::string();
  }
  if (!today) today = LocalDate8;
}

std::pair<std::string, std::string> AppliDataTransmission::ModeAndKey(
    DataType type, const std::string& today_text) {
  switch (type) {
    case DataType::日別ログインカウント:
      return {"login", today_text};
    case DataType::ステージ別クリアカウント:
      // A stage value of 3 gives the key "Goal3"; without one the key is just "Goal".
      return {"goal", "Goal" + SessionText(kPlayStage)};
    case DataType::ステージ別プレイカウント:
      return {"play", SessionText(kPlayStage)};
    case DataType::武器所持ユーザーカウント:
      return {"weapon", SessionText(kWeaponBought)};
  }
  return {};
}

std::string AppliDataTransmission::Query() const {
  const auto [mode, key] = ModeAndKey(データの種類, today ? today() : LocalDate8());
  const int kind = static_cast<int>(データの種類);
  FormFields fields;
  fields.emplace_back("mode", mode);
  fields.emplace_back("key", key);
  // These are the numbers of the four kinds; a new kind needs this range widened as well as a case
  // in ModeAndKey.
  if (kind >= 0 && kind <= 3) fields.emplace_back("count", "1");
  return "?" + QueryString(fields);
}

SequenceHandle AppliDataTransmission::DataTransmission(Engine& engine, DataType type,
                                                       bool transmission,
                                                       VornTransmission::Outcome outcome) {
  AppliDataTransmission& self = Instance(engine);
  self.データの種類 = type;
  self.データ送信 = transmission ? TransmissionType::する : TransmissionType::しない;
  return self.owner().StartSequence(self.DataCreate(std::move(outcome)),
                                    "AppliDataTransmission.DataCreate");
}

Seq AppliDataTransmission::DataCreate(VornTransmission::Outcome outcome) {
  // The code below writes through `outcome` without a null test, so a caller that passed none gets
  // a private one.
  if (!outcome) outcome = VornTransmission::MakeOutcome();
  // Built even when nothing is sent, so Describe can still show the address.
  data_url = URL + Query();
  busy.Show();
  if (データ送信 == TransmissionType::する) {
    co_await Transmission(outcome);
  } else {
    outcome->result = VornTransmission::TransmissionResult::NotSent;
  }
  busy.Hide();
  co_await NextFrame{};
}

Seq AppliDataTransmission::Transmission(VornTransmission::Outcome outcome) {
  using VornTransmission::TransmissionResult;
  Http* http = engine().platform().http;
  if (!VornTransmission::MaySend(http, URL, "AppliDataTransmission: the report", *outcome))
    co_return;
  // The report has no time-out of its own: the client's default bounds it.
  HttpOptions options;
  options.timeout_seconds = timeout_seconds;
  std::unique_ptr<HttpRequest> req = http->Get(data_url, options);
  if (!req) {
    // A request that could not be made is recorded as an error and goes on to the same warning and
    // Deliver as a failed answer.
    outcome->result = TransmissionResult::Error;
    outcome->error = "the request could not be made";
  } else {
    co_await VornTransmission::AwaitAnswer(engine(), *req, options.timeout_seconds, *outcome);
    req.reset();
  }
  if (!outcome->succeeded()) Debug::LogWarning("エラー : " + outcome->error);
  VornTransmission::Deliver(*outcome, nullptr, nullptr, kTypeName);
}

std::string AppliDataTransmission::Describe() const {
  return fmt::format("kind={} send={} data_url={}", static_cast<int>(データの種類),
                     データ送信 == TransmissionType::する, data_url);
}

}  // namespace qm
