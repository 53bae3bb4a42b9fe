// The usage-count report: logins, stage clears, stage plays and item purchases, sent on request as
// one GET to the configured report address. App-wide (kept across scenes); it never retries and
// nothing in the game sends it by itself.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/sequence.h"
#include "engine/singleton.h"
#include "net/busy_indicator.h"
#include "net/transmission_outcome.h"
#include "platform/http.h"

namespace qm {

// The kind of a report, in the order the callers number them.
enum class DataType {
  日別ログインカウント = 0,      // mode "login", key today's local date "yyyyMMdd"
  ステージ別クリアカウント = 1,  // mode "goal", key "Goal" + the session's "プレイステージ"
  ステージ別プレイカウント = 2,  // mode "play", key the session's "プレイステージ"
  武器所持ユーザーカウント = 3,  // mode "weapon", key the session's "武器購入"
};

enum class TransmissionType { する = 0, しない = 1 };  // send, do not send

class AppliDataTransmission : public Singleton<AppliDataTransmission> {
 public:
  static constexpr std::string_view kTypeName = "AppliDataTransmission";
  static constexpr std::string_view kPlayStage = "プレイステージ";
  static constexpr std::string_view kWeaponBought = "武器購入";

  DataType データの種類 = DataType::日別ログインカウント;
  TransmissionType データ送信 = TransmissionType::する;
  std::string header1;   // configured, not used
  std::string URL;       // the report address up to the query; empty: the configured one
  std::string data_url;  // the last address built
  BusyIndicator busy;
  // The report's bound: the client's default time-out (a time-out is an error).
  double timeout_seconds = HttpOptions().timeout_seconds;
  // Today's local date as "yyyyMMdd" (replaceable for checks).
  std::function<std::string()> today;

  void Awake() override;
  std::string Describe() const override;

  // Sets the kind and whether to send, then runs DataCreate on the single instance. The
  // returned handle follows that sequence; `outcome` (optional) gets its result.
  static SequenceHandle DataTransmission(Engine& engine, DataType type, bool transmission,
                                         VornTransmission::Outcome outcome = nullptr);
  // The mode and key texts of a kind; both empty for a value outside the four.
  static std::pair<std::string, std::string> ModeAndKey(DataType type,
                                                        const std::string& today_text);
  // "?mode=..&key=..&count=1" with the values percent-encoded; for a kind outside the four,
  // "?mode=&key=" (no count).
  std::string Query() const;

  // Timed: builds data_url = URL + Query(), shows the busy indicator, sends it when データ送信 is
  // する, hides the indicator and ends a frame later.
  Seq DataCreate(VornTransmission::Outcome outcome = nullptr);
  // Timed: the GET of data_url, bounded by the client's default time-out (an error then); a
  // failure is warned "エラー : " + why. Only https addresses are sent to.
  Seq Transmission(VornTransmission::Outcome outcome);
};

}  // namespace qm
