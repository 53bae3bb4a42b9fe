// The local cache of the ad configuration files: checks each cached file against the packaged
// copy, asks the content server for its ad-code version and downloads the files when that
// version is newer than the one last applied, reporting progress for a loading screen. It reads
// the cached files back on request; it decides nothing about ads.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "addata/ad_debug.h"
#include "addata/ad_exception.h"
#include "addata/ad_records.h"
#include "engine/sequence.h"
#include "engine/singleton.h"

namespace qm {

class AdDataUtility : public Singleton<AdDataUtility> {
 public:
  static constexpr std::string_view kTypeName = "AdDataUtility";
  // Under the read-only data folder: the packaged files and their list (one name a line).
  static constexpr std::string_view kJsonFolder = "json";
  static constexpr std::string_view kListFile = "json/json_files.data";
  static constexpr std::string_view kVersionPath =
      "velmarisk/json/adcheck.php?version=100&os=android";
  static constexpr std::string_view kFilePath = "velmarisk/json/";  // + name + ".json"
  static constexpr int kMaxRedirects = 10;
  // Each request waits this long on the game clock, then counts as failed.
  static constexpr double kTimeout = 30.0;
  static constexpr int proces_group = 2;  // progress phases: the cache check, the download
  static constexpr float proces_group_rate = 1.0f / proces_group;

  // Timed: the whole refresh (the list, the cache check, the version check, the download when
  // the server's version is newer), then `aftertime` seconds (when above 0), Progress 1, a frame,
  // IsDone. The stored version is raised only once every listed file was fetched and written.
  Seq IDataDeserialize(double aftertime = -1);
  // Timed, one name a frame: a missing cache file is copied from the package (and the stored
  // version dropped to 0); one whose stamp does not match is replaced by the packaged copy.
  Seq ICacheJsonFile(std::vector<std::string> names);
  // Timed: asks the content server for its ad-code version; a 200 answer sets adcode_version
  // (0 when it is no number). Failures are logged and change nothing.
  Seq IAdCodeCheck();
  // Timed, one name after another: downloads each file and overwrites its cache file with it.
  // Afterwards download_complete() says whether every file was fetched and written.
  Seq IJsonDataDl(std::vector<std::string> names);

  // Copies the packaged file at `path` to `cachepath` and records the stamp; false (logged) when
  // the packaged file cannot be read or the cache file cannot be written.
  bool CreateCache(const std::filesystem::path& path, const std::filesystem::path& cachepath);
  // What JsonUpdate did with a downloaded text.
  enum class Update { Written, NotCached, Failed, Skipped };
  // Overwrites the cache file of `name` with `json` and records its stamp. Only files already in
  // the cache are written ("File Not Found!" otherwise); text that is not JSON is refused and
  // leaves the file as it was.
  Update JsonUpdate(std::string_view name, std::string_view json);

  // Reads the cache file of `filename` as a T. A missing or empty file (or a name that is no
  // plain name) is logged and gives a default T; text that does not decode raises an
  // AdException "FromJsonOverwrite Error!! : " + filename wrapping the cause.
  template <class T>
  T FromJson(std::string_view filename) const {
    const std::string text = ReadCache(filename);
    if (text.empty()) {
      AdDebug::LogWarningFormat("File Not Contents!: {0}", filename);
      return T{};
    }
    try {
      return nlohmann::json::parse(text).get<T>();
    } catch (...) {
      throw AdException("FromJsonOverwrite Error!! : " + std::string(filename),
                        std::current_exception());
    }
  }

  // Only letters, digits, "_" and "-", at least one: what a listed name must be to become a
  // cache path or part of an address.
  static bool PlainName(std::string_view name);

  // The folders and files (empty paths when the platform gives no folders).
  std::filesystem::path JsonDirectory() const;
  std::filesystem::path CacheDirectory() const;
  std::filesystem::path CachePath(std::string_view name) const;
  std::filesystem::path PackagedPath(std::string_view name) const;
  // The cache file's last-write time as the text its stamp holds; empty when it does not exist.
  static std::string LastWriteStamp(const std::filesystem::path& file);

  float Progress() const { return progress_; }
  float ProgressRate() const { return progress_ * 100.0f; }
  bool IsDone() const { return is_done_; }
  int32_t adcode_version() const { return adcode_version_; }
  bool download_complete() const { return download_complete_; }
  // The names the last refresh worked on (after the unplain ones were dropped).
  const std::vector<std::string>& names() const { return names_; }

  // Held for readers of the web-view banners; nothing sets it yet.
  std::optional<WebViewData> webviewdata;

  std::string Describe() const override;

 private:
  // The names to refresh: the server's list, or the packaged list when that request failed;
  // empty names dropped, names that are not plain dropped with a warning.
  std::vector<std::string> TakeNames() const;
  std::string ReadCache(std::string_view filename) const;
  // Stores the last-write time of `cachepath` under the stamp of `name`.
  void RecordStamp(std::string_view name, const std::filesystem::path& cachepath);

  float progress_ = 0;
  bool is_done_ = false;
  int32_t adcode_version_ = 0;
  bool download_complete_ = false;
  std::vector<std::string> names_;
};

}  // namespace qm
