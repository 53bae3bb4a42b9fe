/*
 * Finds the file that answers a request path, and the content type to send with it. FindAnswer
 * maps the path to a file, takes its type from a .type sidecar or the extension, and, where a
 * .vary sidecar lists parameters, looks for a variant named after the request's values.
 * ContentTypeOf falls back on the body when the extension says nothing. CheckAnswers walks the
 * whole data directory and reports sidecars and variants that break the naming rules. No state is
 * kept between calls: sidecars are read anew each time.
 */
#include "server/answers.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qm::server {
namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxNameLength = 32;
// Bounds the search in ChooseVariant: 8 names allow at most 2^8 - 1 = 255 file lookups for one
// request.
constexpr size_t kMaxVaryNames = 8;

// Leaves out ".", "=" and "/", which have a meaning in variant file names and paths. The explicit
// ranges do not depend on the locale, as isalnum would.
bool SafeChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

bool SafeName(const std::string& name) {
  return !name.empty() && name.size() <= kMaxNameLength &&
         std::all_of(name.begin(), name.end(), SafeChar);
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Also strips "\r", so sidecars with Windows line ends read the same.
std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// The error_code form does not throw; a path that cannot be examined counts as no file.
bool IsFile(const fs::path& file) {
  std::error_code ec;
  return fs::is_regular_file(file, ec);
}

// Appends to the whole name and keeps the extension: "a.json" gets "a.json.vary", not "a.vary".
fs::path Sidecar(const fs::path& answer, const char* suffix) {
  return fs::path(answer.string() + suffix);
}

std::vector<std::string> ReadLines(const fs::path& file) {
  // Opened as binary, so a "\r" stays at the end of the line and the readers below must remove it.
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error(file.string() + ": cannot read");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The parameter names of a .vary sidecar, most important first.
std::vector<std::string> ReadVary(const fs::path& file) {
  std::vector<std::string> names;
  const std::vector<std::string> lines = ReadLines(file);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string where = file.string() + ":" + std::to_string(i + 1) + ": ";
    const std::string name = Trim(lines[i]);
    // Blank lines and "#" lines are skipped but still counted, so the line number in an error
    // matches the file.
    if (name.empty() || name.front() == '#') continue;
    if (!SafeName(name)) {
      throw std::runtime_error(where + "a parameter name is 1 to " +
                               std::to_string(kMaxNameLength) +
                               " characters of A-Z a-z 0-9 _ -, not \"" + name + "\"");
    }
    if (std::find(names.begin(), names.end(), name) != names.end()) {
      throw std::runtime_error(where + "\"" + name + "\" is listed twice");
    }
    // Tested before adding, so the eighth name is accepted and the ninth throws.
    if (names.size() == kMaxVaryNames) {
      throw std::runtime_error(where + "more than " + std::to_string(kMaxVaryNames) +
                               " parameters");
    }
    names.push_back(name);
  }
  if (names.empty()) throw std::runtime_error(file.string() + ": names no parameter");
  return names;
}

// The content type of a .type sidecar: one line of printable ASCII with a "/" in it (blank lines
// around it are allowed).
std::string ReadType(const fs::path& file) {
  const std::vector<std::string> lines = ReadLines(file);
  std::string type;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string where = file.string() + ":" + std::to_string(i + 1) + ": ";
    std::string line = lines[i];
    // Must come before the byte check below, which would take the "\r" of a Windows line end for a
    // control byte.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (Trim(line).empty()) continue;
    if (!type.empty()) throw std::runtime_error(where + "a content type is one line");
    for (char c : line) {
      // Works whether char is signed or not: a byte above 0x7f is negative in one case and greater
      // than 0x7e in the other.
      if (c < 0x20 || c > 0x7e) throw std::runtime_error(where + "a control or non-ASCII byte");
    }
    type = Trim(line);
    if (type.find('/') == std::string::npos) {
      throw std::runtime_error(where + "not a content type: \"" + type + "\"");
    }
  }
  if (type.empty()) throw std::runtime_error(file.string() + ": empty");
  return type;
}

// Compares in lower case, so ".JSON" counts as ".json". An unknown extension gives empty text,
// which ContentTypeOf takes as a sign to look at the body.
std::string ExtensionType(const fs::path& file) {
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == ".json") return "application/json";
  if (ext == ".xml") return "application/xml";
  if (ext == ".html" || ext == ".htm") return "text/html; charset=utf-8";
  if (ext == ".txt") return "text/plain; charset=utf-8";
  if (ext == ".css") return "text/css; charset=utf-8";
  if (ext == ".svg") return "image/svg+xml";
  if (ext == ".png") return "image/png";
  return {};
}

// Sidecars and variants never answer under their own names.
bool ServedName(const std::string& name) {
  return name.find('=') == std::string::npos && !EndsWith(name, kVarySuffix) &&
         !EndsWith(name, kTypeSuffix);
}

// The file under `data_dir` that `path` names, or empty when none may.
fs::path FileFor(const fs::path& data_dir, const std::string& path) {
  // A trailing "/" names a directory, and "/" alone fails the same test, so neither has an answer.
  if (path.empty() || path.front() != '/' || path.back() == '/') return {};
  const fs::path relative(path.substr(1));
  for (const auto& part : relative) {
    if (part == ".." || part == ".") return {};
  }
  // Only the last part of the path is tested, so a "=" in a directory name does not matter.
  if (!ServedName(relative.filename().string())) return {};
  fs::path file = data_dir / relative;
  if (!IsFile(file)) return {};
  return file;
}

// The variant of `answer` for the listed parameters' values, most specific first: every subset
// of the present values is tried, one keeping a more important parameter before any dropping it.
fs::path ChooseVariant(const fs::path& answer, const std::vector<std::string>& names,
                       const Params& params) {
  std::vector<std::pair<std::string, std::string>> present;  // in the listed order
  for (const auto& name : names) {
    auto it = std::find_if(params.begin(), params.end(),
                           [&](const auto& param) { return param.first == name; });
    // An empty value counts as absent. When a parameter is given twice, find_if takes the first.
    if (it == params.end() || it->second.empty()) continue;
    // One value outside the allowed characters gives up the whole choice and returns the plain
    // answer, even if other parameters would match.
    if (!SafeValue(it->second)) return answer;
    present.emplace_back(name, it->second);
  }
  const size_t n = present.size();
  // With lang and ver listed and lang=en, ver=2 given, mask 3 tries ".lang=en.ver=2", mask 2
  // ".lang=en" and mask 1 ".ver=2". With nothing present the mask starts at 0 and the loop does
  // not run.
  for (size_t mask = (size_t{1} << n) - 1; mask > 0; --mask) {
    std::string file = answer.string();
    // Bit n-1-i stands for present[i], so the first listed parameter weighs most.
    for (size_t i = 0; i < n; ++i) {
      if (mask & (size_t{1} << (n - 1 - i))) {
        file += "." + present[i].first + "=" + present[i].second;
      }
    }
    if (IsFile(file)) return file;
  }
  return answer;
}

}  // namespace

bool SafeValue(const std::string& value) {
  return !value.empty() && value.size() <= kMaxValueLength &&
         std::all_of(value.begin(), value.end(), SafeChar);
}

// Gives nullopt when the path has no answer. A malformed sidecar throws std::runtime_error out of
// ReadType or ReadVary, so callers must expect that too.
std::optional<Answer> FindAnswer(const fs::path& data_dir, const std::string& path,
                                 const Params& params) {
  const fs::path file = FileFor(data_dir, path);
  if (file.empty()) return std::nullopt;
  Answer answer{file, {}};
  const fs::path type = Sidecar(file, kTypeSuffix);
  // Taken from the plain answer, not the variant: the extension of "a.json.ver=2" would be
  // ".ver=2". May be empty for an unknown extension.
  answer.type = IsFile(type) ? ReadType(type) : ExtensionType(file);
  const fs::path vary = Sidecar(file, kVarySuffix);
  if (IsFile(vary)) answer.file = ChooseVariant(file, ReadVary(vary), params);
  return answer;
}

std::string ContentTypeOf(const fs::path& file, const std::string& body) {
  std::string type = ExtensionType(file);
  if (!type.empty()) return type;
  const size_t first = body.find_first_not_of(" \t\r\n");
  // Only the first character that is not white space is looked at; the body is not parsed as JSON.
  if (first != std::string::npos && (body[first] == '{' || body[first] == '[')) {
    return "application/json";
  }
  // A blank or empty body has no such character. Starting at 0 then avoids the exception compare
  // throws for a position past the end.
  const size_t from = first == std::string::npos ? 0 : first;
  if (body.compare(from, 5, "<?xml") == 0) return "application/xml";
  if (body.compare(from, 9, "<!DOCTYPE") == 0) return "text/html; charset=utf-8";
  return "text/plain; charset=utf-8";
}

// Returns one message per problem and an empty list when there are none. Malformed sidecars, which
// make FindAnswer throw, are reported here as text.
std::vector<std::string> CheckAnswers(const fs::path& data_dir) {
  std::vector<std::string> problems;
  std::error_code ec;
  fs::recursive_directory_iterator it(data_dir, ec), end;
  if (ec) return {data_dir.string() + ": cannot list: " + ec.message()};
  for (; it != end; it.increment(ec)) {
    if (ec) {
      problems.push_back(data_dir.string() + ": cannot list: " + ec.message());
      break;
    }
    if (!it->is_regular_file(ec)) continue;
    const fs::path& file = it->path();
    const std::string name = file.filename().string();
    const std::string where = file.string() + ": ";
    const bool is_vary = EndsWith(name, kVarySuffix);
    if (is_vary || EndsWith(name, kTypeSuffix)) {
      // Cuts only the last suffix: "a.json.vary" leaves "a.json", the answer the sidecar must
      // stand beside.
      const std::string stem = name.substr(0, name.rfind('.'));
      const fs::path answer = file.parent_path() / stem;
      if (stem.find('=') != std::string::npos) {
        problems.push_back(where +
                           "a variant has no sidecars of its own (its answer's apply to it)");
      } else if (!IsFile(answer)) {
        problems.push_back(where + "no answer \"" + stem + "\" beside it");
      } else {
        // Parsed just for the errors; the result is dropped.
        try {
          if (is_vary) {
            (void)ReadVary(file);
          } else {
            (void)ReadType(file);
          }
        } catch (const std::exception& e) {
          // The message already names the file, so `where` is not put in front.
          problems.push_back(e.what());
        }
      }
      continue;
    }
    // What is left without a "=" is a plain answer, which has no naming rule to check.
    if (name.find('=') == std::string::npos) continue;

    // A variant: the answer's name, then ".param=value" parts only.
    std::vector<std::string> parts;
    // "a.json.lang=en.ver=2" splits into "a", "json", "lang=en" and "ver=2". The first part with a
    // "=" is at index 2, so the stem is joined again as "a.json".
    std::stringstream split(name);
    for (std::string part; std::getline(split, part, '.');) parts.push_back(part);
    size_t first = 0;
    while (first < parts.size() && parts[first].find('=') == std::string::npos) ++first;
    std::string stem;
    for (size_t i = 0; i < first; ++i) stem += (i ? "." : "") + parts[i];
    const fs::path answer = file.parent_path() / stem;
    const fs::path vary = Sidecar(answer, kVarySuffix);
    // The stem is empty when the very first part has a "=", as in "x=1.json".
    if (stem.empty() || !IsFile(answer)) {
      problems.push_back(where + "a variant of no answer (\"=\" only in a variant's name)");
      continue;
    }
    if (!IsFile(vary)) {
      problems.push_back(where + "a variant, but \"" + stem + kVarySuffix + "\" is missing");
      continue;
    }
    std::vector<std::string> names;
    try {
      names = ReadVary(vary);
    } catch (const std::exception&) {
      continue;  // reported with the sidecar itself
    }
    size_t next = 0;  // the variant's parameters come in the listed order
    for (size_t i = first; i < parts.size(); ++i) {
      const size_t eq = parts[i].find('=');
      const std::string key = parts[i].substr(0, eq);
      const std::string value = eq == std::string::npos ? "" : parts[i].substr(eq + 1);
      // A part after the first parameter must be a parameter as well; "a.json.ver=2.bak" is
      // reported for "bak". Each break below likewise leaves one problem per variant.
      if (eq == std::string::npos) {
        problems.push_back(where + "\"" + parts[i] + "\": not a .param=value part");
        break;
      }
      // Searching from `next` enforces the order in which ChooseVariant builds names. With lang
      // and ver listed, ".ver=2.lang=en" finds ver at index 1, sets next to 2, and lang is then
      // out of order. A repeated parameter fails the same way.
      auto listed = std::find(names.begin() + static_cast<std::ptrdiff_t>(next), names.end(), key);
      if (listed == names.end()) {
        const bool anywhere = std::find(names.begin(), names.end(), key) != names.end();
        problems.push_back(where + "\"" + parts[i] + "\": " +
                           (anywhere ? "parameters out of the order of " : "not a parameter of ") +
                           vary.filename().string());
        break;
      }
      // ChooseVariant ignores request values that fail SafeValue, so a variant with such a value
      // would not be chosen.
      if (!SafeValue(value)) {
        problems.push_back(where + "\"" + parts[i] + "\": a value is 1 to " +
                           std::to_string(kMaxValueLength) + " characters of A-Z a-z 0-9 _ -");
        break;
      }
      next = static_cast<size_t>(listed - names.begin()) + 1;
    }
  }
  // Directory order is unspecified; sorting gives the same report for the same problems.
  std::sort(problems.begin(), problems.end());
  return problems;
}

}  // namespace qm::server
