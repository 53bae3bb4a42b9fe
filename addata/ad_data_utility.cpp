/*
 * Keeps a folder of JSON files in step with the copies packaged with the game and with newer ones
 * on a content server. IDataDeserialize drives a refresh as a coroutine: TakeNames yields the file
 * names, ICacheJsonFile repairs the cache, IAdCodeCheck fetches a version number, and IJsonDataDl
 * runs when that number exceeds the stored one. CreateCache and JsonUpdate both write a cache file
 * and then its stamp, which the next cache check compares with the file's write time. Stamps and
 * the applied version are held in the preference store, while progress, names and the download
 * result are members shared by the steps.
 */
#include "addata/ad_data_utility.h"

#include <fmt/format.h>

#include <charconv>
#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>

#include "engine/engine.h"
#include "net/json_check.h"
#include "net/request_watch.h"
#include "net/server_examination.h"
#include "persistence/save_keys.h"
#include "platform/files.h"
#include "platform/http.h"

namespace qm {

namespace fs = std::filesystem;

// Neither "." nor "/" passes, so a name cannot step out of the folder it is joined to: "../x"
// gives false.
bool AdDataUtility::PlainName(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

fs::path AdDataUtility::JsonDirectory() const {
  const Files* files = engine().platform().files;
  return files ? files->DataFolder() / kJsonFolder : fs::path{};
}

fs::path AdDataUtility::CacheDirectory() const {
  const Files* files = engine().platform().files;
  return files ? files->CacheFolder() : fs::path{};
}

fs::path AdDataUtility::CachePath(std::string_view name) const {
  const fs::path dir = CacheDirectory();
  // The empty path is passed on because joining a name to it would give a relative path, looked up
  // in the working directory.
  return dir.empty() ? fs::path{} : dir / (std::string(name) + ".json");
}

fs::path AdDataUtility::PackagedPath(std::string_view name) const {
  const fs::path dir = JsonDirectory();
  return dir.empty() ? fs::path{} : dir / (std::string(name) + ".json");
}

// The raw tick count of the file clock. It serves only for an equality test, so a file that became
// older counts as changed just as a newer one does.
std::string AdDataUtility::LastWriteStamp(const fs::path& file) {
  std::error_code ec;
  const auto t = fs::last_write_time(file, ec);
  if (ec) return {};
  return std::to_string(t.time_since_epoch().count());
}

// Must run after the file is written, since writing changes the time. When the time cannot be
// read, the stamp already stored stays as it was.
void AdDataUtility::RecordStamp(std::string_view name, const fs::path& cachepath) {
  PreferenceStore* prefs = engine().platform().prefs;
  const std::string stamp = LastWriteStamp(cachepath);
  if (!prefs || stamp.empty()) return;
  keys::Write(*prefs, keys::CacheStamp(std::string(name) + ".json"), stamp);
}

std::string AdDataUtility::Describe() const {
  return fmt::format("progress={:.2f} done={} adcode_version={} names={}", progress_, is_done_,
                     adcode_version_, names_.size());
}

namespace {

// A final newline yields one more, empty line: "a\r\nb\n" gives "a", "b" and "". TakeNames drops
// the empty ones.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (end == text.size()) break;
    start = end + 1;
  }
  return lines;
}

// An empty file gives an empty string, not nullopt; nullopt means a failed read, with the reason
// in `error`.
std::optional<std::string> ReadBytes(const fs::path& p, std::string* error) {
  std::ifstream in(p, std::ios::binary);
  if (!in) {
    *error = "it cannot be opened";
    return std::nullopt;
  }
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) {
    *error = "it could not be read to the end";
    return std::nullopt;
  }
  return std::move(out).str();
}

}  // namespace

std::vector<std::string> AdDataUtility::TakeNames() const {
  std::vector<std::string> listed;
  const JsonCheck& check = JsonCheck::Instance(engine());
  if (!check.IsError()) {
    listed = check.Data();
  } else {
    std::string error;
    const fs::path dir = JsonDirectory();
    std::optional<std::string> text;
    // A non-empty `dir` also proves that `files` is not null, which the dereference here needs.
    // kListFile already contains the json folder, so it is joined to the data folder and not to
    // `dir`.
    if (!dir.empty()) text = ReadBytes(engine().platform().files->DataFolder() / kListFile, &error);
    if (text) {
      listed = SplitLines(*text);
    } else {
      AdDebug::LogWarningFormat("File Empty Contents!: {0}", "json_files");
    }
  }
  std::vector<std::string> names;
  for (std::string& n : listed) {
    if (n.empty()) continue;
    if (!PlainName(n)) {
      AdDebug::LogWarningFormat(
          "\"{0}\" is skipped: an ad file name has only letters, digits, \"_\" and \"-\"", n);
      continue;
    }
    names.push_back(std::move(n));
  }
  return names;
}

Seq AdDataUtility::IDataDeserialize(double aftertime) {
  // 1. The server's list of files.
  co_await JsonCheck::Instance(engine()).IRequestWWW();
  // 2. The names.
  progress_ = 0;
  is_done_ = false;
  download_complete_ = false;
  names_ = TakeNames();
  // 3. The cache against the packaged copies.
  co_await ICacheJsonFile(names_);
  // Set outright, because the added steps may not sum to exactly one half in floating point.
  progress_ = proces_group_rate;
  // 4. The server's version.
  co_await IAdCodeCheck();
  // 5. The download, when the server's version is newer than the one applied.
  PreferenceStore* prefs = engine().platform().prefs;
  // Read after the cache check, because ICacheJsonFile sets the stored version to 0 when a file
  // was missing. With 5 applied and 5 on the server, one missing file thus makes this 0 < 5 and
  // starts the download.
  const int32_t applied = prefs ? keys::Read(*prefs, keys::kAdcodeVersion) : 0;
  if (applied < adcode_version_) {
    co_await IJsonDataDl(names_);
    // Stored only now: a download that failed part-way is tried again at the next refresh.
    if (download_complete_ && prefs) {
      keys::Write(*prefs, keys::kAdcodeVersion, adcode_version_);
    } else if (!download_complete_) {
      AdDebug::LogWarningFormat(
          "Ad code version {0} is not applied: not every file was downloaded; the next refresh "
          "tries again",
          adcode_version_);
    }
  }
  // 6. The end.
  if (aftertime > 0) co_await Wait{aftertime};
  progress_ = 1;
  // The frame between the two lets a poller see full progress before IsDone turns true.
  co_await NextFrame{};
  is_done_ = true;
}

// The names come by value so that the coroutine holds its own copy while it is suspended between
// frames. With 4 names each step adds 0.5 / 4 = 0.125, and an empty list takes step 0 instead of
// dividing by zero.
Seq AdDataUtility::ICacheJsonFile(std::vector<std::string> names) {
  PreferenceStore* prefs = engine().platform().prefs;
  const float step = names.empty() ? 0 : proces_group_rate / static_cast<float>(names.size());
  for (const std::string& name : names) {
    const fs::path cache = CachePath(name);
    if (!cache.empty()) {
      std::error_code ec;
      if (!fs::exists(cache, ec)) {
        AdDebug::LogWarningFormat("{0} None Cache", name);
        if (prefs) keys::Write(*prefs, keys::kAdcodeVersion, 0);
        CreateCache(PackagedPath(name), cache);
      } else {
        const std::string stored =
            prefs ? keys::Read(*prefs, keys::CacheStamp(name + ".json")) : std::string();
        // With no preference store, or no stamp recorded, the file cannot be matched to a known
        // write and is replaced too.
        if (stored.empty() || stored != LastWriteStamp(cache)) {
          // Changed by something else: the packaged copy replaces it.
          fs::remove(cache, ec);
          CreateCache(PackagedPath(name), cache);
        }
      }
    }
    progress_ += step;
    co_await NextFrame{};
  }
}

// The packaged file is read completely before the cache is touched, so an unreadable package
// changes nothing at `cachepath`.
bool AdDataUtility::CreateCache(const fs::path& path, const fs::path& cachepath) {
  std::string error;
  const std::string stem = path.stem().string();
  const std::optional<std::string> bytes = ReadBytes(path, &error);
  if (!bytes) {
    AdDebug::LogWarningFormat("{0}: File Copy Error! {1}: {2}", stem, path.string(), error);
    return false;
  }
  if (!ReplaceFile(cachepath, *bytes, &error)) {
    AdDebug::LogErrorFormat("{0}: the cache file {1} could not be written: {2}", stem,
                            cachepath.string(), error);
    return false;
  }
  // A plain name has no dot, so the stem of its cache path is the whole name and leads to the same
  // key that ICacheJsonFile reads.
  RecordStamp(cachepath.stem().string(), cachepath);
  return true;
}

// Each early exit leaves adcode_version_ at its former value, which IDataDeserialize then compares
// with the applied version.
Seq AdDataUtility::IAdCodeCheck() {
  const ServiceConfig* config = engine().platform().services;
  Http* http = engine().platform().http;
  if (!config || config->content_host.empty() || !http) {
    AdDebug::LogWarning("AdCodeCheck: no content server configured; the version is not asked for");
    co_return;
  }
  const std::string url =
      ServerExamination::RootUrl(config->content_host) + std::string(kVersionPath);
  std::unique_ptr<HttpRequest> req = http->Get(url);
  if (!req) {
    AdDebug::LogWarning(url + "\n0 :the request could not be made");
    co_return;
  }
  bool timed_out = false;
  co_await ResponceCheckForTimeOutWWW(engine(), *req, kTimeout, &timed_out);
  if (timed_out || !req->Done()) {
    req->Abort();
    AdDebug::LogWarning(fmt::format("{}\n0 :no answer within {:g} s", url, kTimeout));
    co_return;
  }
  const long code = req->ResponseCode();
  if (req->Failed()) {
    AdDebug::LogWarning(fmt::format("{}\n{} :{}", url, code, req->Error()));
  } else if (code == 200 && req->Body().empty()) {
    AdDebug::LogError(url + ": File To Empty!!");
  } else if (code == 200) {
    std::string_view body = req->Body();
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r' || body.back() == ' '))
      body.remove_suffix(1);
    int32_t v = 0;
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), v);
    // The number must fill the whole trimmed body: "12\n" gives 12, while "12a", " 12" and a value
    // too large for 32 bits give 0. Since 0 is not above an applied version of 0 or more, such an
    // answer starts no download.
    adcode_version_ = (ec == std::errc() && end == body.data() + body.size()) ? v : 0;
    AdDebug::LogFormat("AdCodeCheck: {0}", adcode_version_);
  } else {
    AdDebug::LogError(fmt::format("{}----->{}", url, code));
  }
}

Seq AdDataUtility::IJsonDataDl(std::vector<std::string> names) {
  AdDebug::Log("Json Update Start");
  // Starts true and is only ever cleared below. One failed file does not end the loop, so the
  // others are still fetched, but the version is then not stored.
  download_complete_ = true;
  const float step = names.empty() ? 0 : proces_group_rate / static_cast<float>(names.size());
  const ServiceConfig* config = engine().platform().services;
  Http* http = engine().platform().http;
  if (!config || config->content_host.empty() || !http) {
    AdDebug::LogWarning("JsonUpdate: no content server configured; nothing is downloaded");
    download_complete_ = false;
    co_return;
  }
  HttpOptions options;
  options.headers = {{"Content-Type", "application/json"}, {"Accepted", "application/json"}};
  options.max_redirects = kMaxRedirects;
  options.timeout_seconds = kTimeout;
  for (const std::string& name : names) {
    if (name.empty()) continue;
    const std::string url =
        ServerExamination::RootUrl(config->content_host) + std::string(kFilePath) + name + ".json";
    std::unique_ptr<HttpRequest> req = http->Get(url, options);
    bool ok = false;
    if (!req) {
      AdDebug::LogWarning(url + "\n0 :the request could not be made");
    } else {
      bool timed_out = false;
      co_await ResponceCheckForTimeOutWWW(engine(), *req, kTimeout, &timed_out);
      // The response code is asked for only once the request is done; 0 stands in otherwise.
      const long code = req->Done() ? req->ResponseCode() : 0;
      if (timed_out || !req->Done()) {
        req->Abort();
        AdDebug::LogWarning(fmt::format("{}\n0 :no answer within {:g} s", url, kTimeout));
      } else if (req->Failed()) {
        AdDebug::LogWarning(fmt::format("{}\n{} :{}", url, code, req->Error()));
      } else if (code != 200) {
        AdDebug::LogError(fmt::format("{}----->{}", url, code));
      } else if (req->Body().empty()) {
        AdDebug::LogError(url + ": Json To Empty!!");
      } else {
        // A file with no place in the cache is no failure of this download: retrying would not
        // give it one.
        const Update u = JsonUpdate(name, req->Body());
        ok = u == Update::Written || u == Update::NotCached;
      }
    }
    if (!ok) download_complete_ = false;
    // Released after JsonUpdate has used the body and before the wait, so no finished request is
    // held over into the next one.
    req.reset();
    co_await NextFrame{};
    progress_ += step;
  }
}

// The checks run before any write, so a refused text leaves both the cache file and its stamp
// alone.
AdDataUtility::Update AdDataUtility::JsonUpdate(std::string_view name, std::string_view json) {
  if (name.empty()) return Update::Skipped;
  if (!PlainName(name)) {
    AdDebug::LogWarningFormat("\"{0}\" is no plain file name; nothing is written", name);
    return Update::Skipped;
  }
  const fs::path cache = CachePath(name);
  std::error_code ec;
  if (cache.empty() || !fs::exists(cache, ec)) {
    AdDebug::LogWarningFormat("File Not Found!: {0}", name);
    return Update::NotCached;
  }
  // A 200 answer may still carry something else, such as an HTML page. `accept` only tests the
  // syntax and reports bad text by its result, not by an exception.
  if (!nlohmann::json::accept(json)) {
    AdDebug::LogErrorFormat("{0}: the downloaded text is no JSON; the cache file is kept", name);
    return Update::Failed;
  }
  std::string error;
  if (!ReplaceFile(cache, json, &error)) {
    AdDebug::LogErrorFormat("{0}: the cache file {1} could not be written: {2}", name,
                            cache.string(), error);
    return Update::Failed;
  }
  AdDebug::LogFormat("Json File Update: {0}", name);
  // Without the new stamp the next cache check would take the download for a foreign change and
  // put the packaged copy back.
  RecordStamp(name, cache);
  return Update::Written;
}

// A missing file and an empty one both come back as "", which FromJson turns into a default
// record.
std::string AdDataUtility::ReadCache(std::string_view filename) const {
  if (!PlainName(filename)) {
    AdDebug::LogWarningFormat("\"{0}\" is no plain file name; nothing is read", filename);
    return {};
  }
  const fs::path cache = CachePath(filename);
  std::string error;
  std::optional<std::string> text;
  if (!cache.empty()) text = ReadBytes(cache, &error);
  if (!text) {
    AdDebug::LogWarningFormat("File Not Found!: {0}", filename);
    return {};
  }
  return *text;
}

}  // namespace qm
