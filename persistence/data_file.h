// DataFile: a process-wide table of text commands and their data, kept in its own small file
// ("StageData/StageData.txt" in the private folder) as one line "a=1&b=2". Loads from that file,
// from the packaged "StageData" text, or downloads a copy. It does not touch the preference store.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/sequence.h"
#include "platform/files.h"
#include "platform/http.h"

namespace qm {

// A malformed data file or resource, or a refused name. what() reads "file:line: problem".
class DataFileError : public std::runtime_error {
 public:
  DataFileError(std::string file, size_t line, const std::string& problem);
  const std::string& file() const { return file_; }
  size_t line() const { return line_; }  // 1-based; 0 when no line applies

 private:
  std::string file_;
  size_t line_;
};

class DataFile {
 public:
  static constexpr std::string_view kFolder = "StageData";
  static constexpr std::string_view kFileName = "StageData.txt";
  static constexpr std::string_view kResourceName = "StageData.txt";  // in the data folder
  static constexpr std::string_view kDownloadName = "StageData.txt";  // in the private folder
  // A data file or resource larger than this is refused whole (DataFileError) when loaded.
  static constexpr size_t kMaxFileBytes = 1 << 20;

  // Folders come from `files`, downloads go through `http` (either may be null until needed). Not
  // owned. Empties the table.
  static void Attach(const Files* files, Http* http);

  // The data file's full path: <private>/StageData/StageData.txt.
  static std::filesystem::path DataFilePath();
  // <private>/<name>. A name that is empty, ".", "..", or holds a path separator throws
  // DataFileError: names never leave the app's folder.
  static std::filesystem::path PrivatePath(std::string_view name);

  // Creates the data file's folder if missing, then DataLoad(DataFilePath()).
  static void DataLoad();
  // Loads the table from the file at `path` (a full path), creating the file empty if missing.
  // An item without "=" or a command seen twice throws DataFileError naming file, line and item;
  // the entries before it stay. Blank items (an empty line, "&&") are skipped. A file that cannot
  // be created or read is a warning in the log and leaves the table empty.
  static void DataLoad(const std::filesystem::path& path);
  // Empties the table and fills it from the packaged "StageData" text, split at "&" only (line
  // breaks stay part of commands and data). Errors as DataLoad; a missing resource throws too.
  static void StandaloneDataLoad();
  // Writes the whole table to the data file, commands in ascending byte order, replacing it; what
  // it writes loads back to the same table. Throws DataFileError if it cannot be written, or if an
  // entry holds a line break (possible after StandaloneDataLoad), leaving the file as it was.
  static void Create();

  static std::string GetData(std::string_view command);  // empty text if missing
  static int GetDataCount();
  // Memory only. A command or data holding "&", "=", or a line break throws std::invalid_argument:
  // the file could not read it back.
  static void SetData(std::string_view command, std::string_view data);
  // Logs "Key=" + command and "Data=" + data for every entry.
  static void CommandInfo();
  static bool FileExists(const std::filesystem::path& path);

  // Timed sequence: GETs `url`, waits frame by frame until it completes, and writes a non-empty
  // body (less trailing "&" and " ") to PrivatePath(file_name). Failures are logged, never thrown.
  // The download does not feed the table. The Http passed to Attach must outlive the sequence.
  [[nodiscard]] static Seq StageDownLoad(std::string url,
                                         std::string file_name = std::string(kDownloadName));

  // The text Create writes for the current table: items joined by "&", nothing trimmed.
  static std::string Serialise();

 private:
  struct State {
    const Files* files = nullptr;
    Http* http = nullptr;
    std::map<std::string, std::string, std::less<>> mapinfo;
  };
  static State& S();
  static const Files& RequireFiles();
  // Adds the "&"-separated items of `text`, which starts on 1-based line `first_line` of `file`.
  static void AddItems(std::string_view text, const std::string& file, size_t first_line);
};

}  // namespace qm
