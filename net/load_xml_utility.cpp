/*
 * Downloads the settings document and copies its values into the data asset's records. ILoad may
 * first ask MinuteCheck, then fetches the document and passes a good body to XMLAnalysis, which
 * keeps the parsed document and has Success write the values. The time of the last checked load
 * lives in the preferences, so the one-minute limit can outlast this object. A failed download or
 * parse leaves both the kept document and the records as they were.
 */
#include "net/load_xml_utility.h"

#include <fmt/format.h>

#include <cstdio>
#include <iomanip>
#include <sstream>

#include "engine/debug.h"
#include "engine/engine.h"
#include "net/request_watch.h"
#include "net/server_examination.h"
#include "net/xml_debug.h"
#include "net/xml_extension.h"
#include "persistence/save_keys.h"
#include "persistence/vorn_data.h"

namespace qm {

namespace {

std::tm SystemLocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return t;
}

// Seconds of a local date-time counted as if it were UTC: enough to compare two local times.
std::time_t Seconds(std::tm t) {
  // timegm applies no time zone, so the difference of two results is the difference of their clock
  // readings. It may also normalise the fields it is given, which here touches only the by-value
  // copy.
  t.tm_isdst = 0;
  return timegm(&t);
}

}  // namespace

void LoadXmlUtility::Awake() {
  if (!CheckInstance()) return;
  // A clock set before Awake is kept.
  if (!local_clock) local_clock = SystemLocalTime;
}

std::string LoadXmlUtility::FormatTime(const std::tm& t) {
  std::ostringstream out;
  out << std::put_time(&t, kTimeFormat);
  return out.str();
}

bool LoadXmlUtility::ParseTime(std::string_view text, std::tm* out) {
  // Parsed into a local, so `*out` is written only on success.
  std::tm t{};
  std::istringstream in{std::string(text)};
  in >> std::get_time(&t, kTimeFormat);
  if (in.fail()) return false;
  in >> std::ws;
  // White space at the end is accepted; any other text after the time leaves the stream short of
  // its end and is refused.
  if (!in.eof()) return false;
  *out = t;
  return true;
}

bool LoadXmlUtility::MinuteCheck() {
  PreferenceStore* prefs = engine().platform().prefs;
  const std::tm now = local_clock ? local_clock() : SystemLocalTime();
  std::tm last{};
  const std::string stored = prefs ? prefs->GetString(keys::kGetSettingXmlTime.name,
                                                      std::string(keys::kGetSettingXmlTime.def))
                                   : std::string(keys::kGetSettingXmlTime.def);
  // An unreadable stored text does not block loading: the default time takes its place in the
  // comparison below.
  if (!ParseTime(stored, &last)) {
    Debug::LogWarning(fmt::format("getSettingXmlTime \"{}\" is no date-time; loading", stored));
    ParseTime(keys::kGetSettingXmlTime.def, &last);
  }
  // With 12:00:00 stored, a call at 12:00:59 compares 11:59:59 with 12:00:00 and is refused; at
  // 12:01:00 the two are equal and the load may start.
  if (Seconds(now) - 60 < Seconds(last)) {
    XMLDebug::Log("LoadXml:dont update");
    return false;
  }
  XMLDebug::Log("LoadXml:start update");
  // Noted before the request is made, so a download that then fails still uses up its minute.
  if (prefs) prefs->SetString(keys::kGetSettingXmlTime.name, FormatTime(now));
  return true;
}

Seq LoadXmlUtility::ILoad(bool ischeck) {
  // An unchecked load skips MinuteCheck altogether: it neither reads nor moves the stored time.
  if (ischeck && !MinuteCheck()) co_return;
  const std::string base = ServerExamination::Instance(engine()).BaseURL();
  Http* http = engine().platform().http;
  if (!http || base.empty()) {
    Debug::LogWarning("LoadXmlUtility: no content server configured; no settings loaded");
    co_return;
  }
  const std::string url = base + std::string(kPath);
  XMLDebug::Log("XMLFilePath------------>" + url);
  std::unique_ptr<HttpRequest> req = http->Get(url);
  if (!req) {
    Debug::LogError("File Not Found");
    co_return;
  }
  // Counted only once a request exists; a load refused earlier does not show in downloads().
  ++downloads_;
  co_await ResponceCheckForTimeOutWWW(engine(), *req, kTimeout, &is_timeout_);
  if (is_timeout_) {
    Debug::LogWarning("XML Timeout: " + url);
    // Loops over a copy, so a callback may add or remove entries in OnLoadTimeout without
    // upsetting the loop.
    for (auto& cb : std::vector(OnLoadTimeout))
      if (cb) cb();
  }
  // After a time-out the body is ignored even if the request has finished meanwhile. That case
  // goes to the branch below, which aborts the request after the callbacks have run.
  if (req->Done() && !is_timeout_) {
    if (std::string error = RequestError(*req); error.empty())
      XMLAnalysis(req->Body());
    else
      Debug::LogError(fmt::format("{}: {}", url, error));
  } else {
    req->Abort();
    Debug::LogError("File Not Found");
  }
}

void LoadXmlUtility::XMLAnalysis(std::string_view data) {
  // Parsed into a new document, so a bad answer leaves doc_ untouched. A good one destroys the
  // previous document, and pointers obtained earlier from doc() end with it.
  auto parsed = std::make_unique<tinyxml2::XMLDocument>();
  if (parsed->Parse(data.data(), data.size()) != tinyxml2::XML_SUCCESS) {
    Debug::LogWarning(XMLExtension::StringBuild("LoadXML Err!!!\n", "line ", parsed->ErrorLineNum(),
                                                ": ", parsed->ErrorStr()));
    return;
  }
  doc_ = std::move(parsed);
  // `parsed` is null after the move, so the document is reached through doc_.
  Success(*doc_);
}

// Records that are loadtype OFF, keyed "None" or for IOS are skipped. Each other record reads
// "settings/" + key (APPLI) or "settings/game/" + key (GAME); a non-empty text replaces its
// value. A path that is not in the document ends the update there ("LoadXML Err!!!"): the
// records before it keep their new values, the rest their old ones. Any other failed look-up
// ("SetValue Err!!!") reads as empty and changes nothing.
void LoadXmlUtility::Success(const tinyxml2::XMLDocument& document, VornDataAsset* asset) {
  VornDataAsset& a = asset ? *asset : VornDataUtility::GetAssetData();
  for (const std::shared_ptr<Data>& d : a.GetDatas()) {
    if (d->LoadType() == LOAD_TYPE::OFF || d->Key() == VornDataAsset::kNoneKey ||
        d->DeviceType() == DEVICE_TYPE::IOS)
      continue;
    const std::string path =
        (d->DataType() == DATA_TYPE::APPLI ? "settings/" : "settings/game/") + d->Key();
    std::string text;
    try {
      text = XMLExtension::StringParse(document, path);
    } catch (const XmlError& e) {
      if (e.kind() == XmlError::Kind::MissingPath) {
        Debug::LogWarning(XMLExtension::StringBuild("LoadXML Err!!!\n", e.what()));
        return;
      }
      Debug::LogWarning(XMLExtension::StringBuild("SetValue Err!!!\n", e.what(), ": ", e.cause()));
      text.clear();
    }
    XMLExtension::XMLParamDebug(path, text);
    if (!text.empty()) d->SetValue(text);
  }
}

void LoadXmlUtility::Faild(std::string_view err) {
  Debug::LogWarning(err);
}

}  // namespace qm
