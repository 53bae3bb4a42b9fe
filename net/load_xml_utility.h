// The settings download: fetches the settings document from the content server (the base URL of
// ServerExamination) and writes its values into the shipped data asset's records, in memory.
// Keeps the last document that parsed; a download is asked for at most once a minute when the
// caller asks for the check. It starts nothing by itself.
#pragma once

#include <tinyxml2.h>

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sequence.h"
#include "engine/singleton.h"

namespace qm {

class VornDataAsset;

class LoadXmlUtility : public Singleton<LoadXmlUtility> {
 public:
  static constexpr std::string_view kTypeName = "LoadXmlUtility";
  static constexpr double kTimeout = 10.0;  // seconds of game time
  static constexpr std::string_view kPath = "init_and.php?version=100";
  // The text form of a date-time kept in "getSettingXmlTime".
  static constexpr const char* kTimeFormat = "%m/%d/%Y %H:%M:%S";

  // The calendar time now, as local fields. The system's local time unless a test sets another.
  std::function<std::tm()> local_clock;
  // Raised when a download times out (after IsTimeout is set).
  std::vector<std::function<void()>> OnLoadTimeout;

  void Awake() override;

  // ILoad(false).
  Seq ILoad() { return ILoad(false); }
  // Timed: with `ischeck`, nothing happens when the last checked load started less than a minute
  // ago; otherwise the start time is stored. Then a GET of the base URL + kPath, watched for
  // kTimeout on the game clock: an answer is applied (XMLAnalysis), an error or a time-out is
  // logged and changes nothing.
  Seq ILoad(bool ischeck);
  // Parses `data`; a document that parses becomes `doc` and is applied (Success). One that does
  // not is logged ("LoadXML Err!!!") and changes no record.
  void XMLAnalysis(std::string_view data);
  // Writes the document's values into the data asset's records in asset order (see the .cpp).
  // `asset` null: the shipped asset.
  void Success(const tinyxml2::XMLDocument& document, VornDataAsset* asset = nullptr);
  // Logs `err` as a warning.
  void Faild(std::string_view err);

  // The last document that parsed; null before the first.
  const tinyxml2::XMLDocument* doc() const { return doc_.get(); }
  bool IsTimeout() const { return is_timeout_; }
  // How many downloads ILoad has started (each one a request to the server).
  int downloads() const { return downloads_; }

  // "getSettingXmlTime"'s text for a time, and back; false when `text` is no such date-time.
  static std::string FormatTime(const std::tm& t);
  static bool ParseTime(std::string_view text, std::tm* out);

 private:
  // Whether the once-a-minute check lets a download start now (and notes the time if so).
  bool MinuteCheck();

  std::unique_ptr<tinyxml2::XMLDocument> doc_;
  bool is_timeout_ = false;
  int downloads_ = 0;
};

}  // namespace qm
