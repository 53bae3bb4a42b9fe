/*
 * Keeps a process-wide table of commands and data, filled by parsing "&"-separated items and
 * written back as one line. Both loaders empty the table and pass their text to AddItems, the data
 * file line by line and the packaged resource as a whole. Serialise is the inverse that Create
 * writes, so a change to what the reader strips needs a matching change there. Attach has to come
 * first, since paths and downloads depend on the pointers it stores. StageDownLoad only writes a
 * file and leaves the table alone.
 */
#include "persistence/data_file.h"

#include <fmt/format.h>

#include <exception>
#include <fstream>
#include <memory>
#include <system_error>

#include "engine/debug.h"

namespace qm {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Trims the given characters off the end.
std::string_view TrimEnd(std::string_view s, std::string_view chars) {
  while (!s.empty() && chars.find(s.back()) != std::string_view::npos) s.remove_suffix(1);
  return s;
}

// Aborts a request that is still running when the sequence ends early (cancelled).
struct RequestGuard {
  std::unique_ptr<HttpRequest> req;
  ~RequestGuard() {
    if (req && !req->Done()) req->Abort();
  }
};

}  // namespace

// The base class is initialised before the members, so the message is formatted from `file` before
// it is moved into file_.
DataFileError::DataFileError(std::string file, size_t line, const std::string& problem)
    : std::runtime_error(line ? fmt::format("{}:{}: {}", file, line, problem)
                              : fmt::format("{}: {}", file, problem)),
      file_(std::move(file)),
      line_(line) {}

DataFile::State& DataFile::S() {
  static State state;
  return state;
}

void DataFile::Attach(const Files* files, Http* http) {
  State& s = S();
  s.files = files;
  s.http = http;
  s.mapinfo.clear();
}

// Missing folders are a caller's mistake, hence logic_error and not DataFileError; code that
// catches only DataFileError will not see it.
const Files& DataFile::RequireFiles() {
  if (!S().files) throw std::logic_error("DataFile used before its folders were attached");
  return *S().files;
}

std::filesystem::path DataFile::DataFilePath() {
  return RequireFiles().PrivateFolder() / kFolder / kFileName;
}

std::filesystem::path DataFile::PrivatePath(std::string_view name) {
  const std::filesystem::path folder = RequireFiles().PrivateFolder();
  // With no separator allowed the name is a single component, so "." and ".." are all that is
  // left to refuse.
  const bool bad = name.empty() || name == "." || name == ".." ||
                   name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos;
  // The explicit length 3 in the search set makes NUL one of the refused characters; without it
  // the set would end before the NUL.
  if (bad)
    throw DataFileError(folder.string(), 0,
                        fmt::format("refused file name \"{}\": names stay inside this folder "
                                    "(no path separators, no \"..\")",
                                    name));
  return folder / std::string(name);
}

// Splits at "&", then at the first "=". "a=1&b=2=x" stores a as "1" and b as "2". Spaces are not
// trimmed, so " a=1" stores the command " a", and "=5" is accepted with an empty command.
void DataFile::AddItems(std::string_view text, const std::string& file, size_t first_line) {
  auto& table = S().mapinfo;
  size_t line = first_line;
  while (true) {
    const size_t amp = text.find('&');
    const std::string_view item = text.substr(0, amp);
    const size_t start = item.find_first_not_of(" \t\r\n");
    if (start != std::string_view::npos) {  // blank items are skipped
      // Errors name the line the item's text starts on, past any leading line breaks.
      size_t at = line;
      for (char c : item.substr(0, start))
        if (c == '\n') ++at;
      // The position found for the error line is not used to cut the item: command and data keep
      // their surrounding white space.
      const size_t eq = item.find('=');
      if (eq == std::string_view::npos)
        throw DataFileError(file, at, fmt::format("item \"{}\" has no \"=\"", item));
      const std::string_view command = item.substr(0, eq);
      std::string_view data = item.substr(eq + 1);
      data = data.substr(0, data.find('='));  // anything after a second "=" is dropped
      if (table.contains(command))
        throw DataFileError(
            file, at, fmt::format("command \"{}\" occurs twice (item \"{}\")", command, item));
      table.emplace(std::string(command), std::string(data));
    }
    // Line feeds inside an item (resource text) move the line count on.
    for (char c : item)
      if (c == '\n') ++line;
    // The end is tested after the item is handled, so the text behind the last "&" is still
    // stored. With "a=1&" that last item is empty and skipped.
    if (amp == std::string_view::npos) break;
    text.remove_prefix(amp + 1);
  }
}

void DataFile::DataLoad() {
  const std::filesystem::path path = DataFilePath();
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec)
    Debug::LogWarning(
        fmt::format("DataFile: cannot create {}: {}", path.parent_path().string(), ec.message()));
  // Reached even if the folder could not be created; the overload then reports its own trouble
  // with the file.
  DataLoad(path);
}

void DataFile::DataLoad(const std::filesystem::path& path) {
  if (!FileExists(path) && !WriteText(path, ""))
    Debug::LogWarning(fmt::format("DataFile: cannot create {}", path.string()));
  // Cleared before the file is opened, so a failed read or an oversized file cannot leave entries
  // of an earlier load behind.
  S().mapinfo.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Debug::LogWarning(fmt::format("DataFile: cannot read {}", path.string()));
    return;
  }
  const std::string file = path.string();
  // The size is checked before any line is read, so a refused file adds no entries. Exactly
  // kMaxFileBytes is still accepted.
  std::error_code size_ec;
  if (const auto size = std::filesystem::file_size(path, size_ec); !size_ec && size > kMaxFileBytes)
    throw DataFileError(file, 0,
                        fmt::format("{} bytes, more than the {} a data file may hold; not read",
                                    size, kMaxFileBytes));
  std::string line;
  size_t number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Binary mode keeps the carriage return of a CRLF ending, so it is removed here, one at most.
    // Serialise relies on exactly one being taken.
    std::string_view text = line;
    if (number == 1 && text.starts_with(kBom)) text.remove_prefix(kBom.size());
    if (text.ends_with('\r')) text.remove_suffix(1);
    AddItems(text, file, number);
  }
}

void DataFile::StandaloneDataLoad() {
  S().mapinfo.clear();
  const std::filesystem::path path = RequireFiles().DataFolder() / kResourceName;
  const std::optional<std::string> text = ReadText(path);
  if (!text) throw DataFileError(path.string(), 0, "cannot read the StageData resource");
  if (text->size() > kMaxFileBytes)
    throw DataFileError(path.string(), 0,
                        fmt::format("{} bytes, more than the {} a data file may hold; not read",
                                    text->size(), kMaxFileBytes));
  std::string_view body = *text;
  if (body.starts_with(kBom)) body.remove_prefix(kBom.size());
  AddItems(body, path.string(), 1);
}

std::string DataFile::Serialise() {
  std::string text;
  for (const auto& [command, data] : S().mapinfo) {
    // Even an entry with empty command and data adds "=", so the text is empty only before the
    // first entry and no separator gets lost.
    if (!text.empty()) text += '&';
    text += command;
    text += '=';
    text += data;
  }
  // The reader takes one byte-order mark off the start and one carriage return off the end of a
  // line, so a text that begins or ends with one gets one more that the reader then removes.
  if (text.starts_with(kBom)) text.insert(0, kBom);
  if (text.ends_with('\r')) text += '\r';
  return text;
}

void DataFile::Create() {
  const std::filesystem::path path = DataFilePath();
  // All entries are checked before the file is touched. Only line feeds are refused: a carriage
  // return inside the line survives reading, and Serialise protects one at the end.
  for (const auto& [command, data] : S().mapinfo)
    if (command.find('\n') != std::string::npos || data.find('\n') != std::string::npos)
      throw DataFileError(path.string(), 0,
                          fmt::format("command \"{}\" holds a line break, which the one-line "
                                      "file cannot hold; the file is left as it was",
                                      command));
  if (!WriteText(path, Serialise())) throw DataFileError(path.string(), 0, "cannot write the file");
}

std::string DataFile::GetData(std::string_view command) {
  const auto& table = S().mapinfo;
  auto it = table.find(command);
  // A missing command and one stored with empty data, as from "a=", give the same result; callers
  // cannot tell them apart here.
  return it == table.end() ? std::string() : it->second;
}

int DataFile::GetDataCount() {
  return static_cast<int>(S().mapinfo.size());
}

void DataFile::SetData(std::string_view command, std::string_view data) {
  // Both parts are checked before the table is looked up, so a refused call changes nothing.
  for (std::string_view part : {command, data})
    if (part.find_first_of("&=\r\n") != std::string_view::npos)
      throw std::invalid_argument(fmt::format(
          "DataFile: \"{}\" holds \"&\", \"=\" or a line break, which the file cannot hold", part));
  auto& table = S().mapinfo;
  if (auto it = table.find(command); it != table.end())
    it->second = std::string(data);
  else
    table.emplace(std::string(command), std::string(data));
}

void DataFile::CommandInfo() {
  for (const auto& [command, data] : S().mapinfo) {
    Debug::Log("Key=" + command);
    Debug::Log("Data=" + data);
  }
}

// The error_code overload keeps this from throwing on file system errors; a directory or a failed
// query counts as missing.
bool DataFile::FileExists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// The parameters are taken by value because a coroutine outlives the call that starts it;
// references or views could dangle after the first co_await.
Seq DataFile::StageDownLoad(std::string url, std::string file_name) {
  try {
    // The name is checked before the request is made, so a refused name causes no traffic. The
    // default name lies directly in the private folder, not in kFolder, so it does not replace the
    // file DataLoad() reads.
    const std::filesystem::path target = PrivatePath(file_name);
    Http* http = S().http;
    if (!http) throw std::logic_error("DataFile has no HTTP client attached");
    RequestGuard guard{http->Get(url)};
    if (!guard.req) throw std::runtime_error("the HTTP client gave no request for " + url);
    while (!guard.req->Done()) co_await NextFrame{};
    const HttpRequest& req = *guard.req;
    const long code = req.ResponseCode();
    // A completed exchange can still carry an HTTP error, so the status is tested too; otherwise a
    // 404 page would be saved as data.
    if (req.Failed() || code >= 400) {
      const std::string error = req.Failed() ? req.Error() : fmt::format("HTTP {}", code);
      Debug::LogWarning("エラー : " + error);
      co_return;
    }
    if (req.Body().empty()) co_return;
    // The view points into the request's body, which `guard` keeps alive until after the write.
    // "a=1& &" is written as "a=1".
    const std::string_view body = TrimEnd(req.Body(), "& ");
    if (!WriteText(target, body)) throw std::runtime_error("cannot write " + target.string());
  } catch (const std::exception& e) {
    Debug::LogException(fmt::format("DataFile: download of {} failed: {}", url, e.what()));
  }
}

}  // namespace qm
