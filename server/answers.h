// Which file of the data folder answers a request, and as what content type: the answer named by
// the path, or one of its variants chosen by the request's parameters. It reads no answer's body
// (except to sniff a type) and knows nothing of what the answers mean.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qm::server {

// A request's parameters in the order sent (form fields, then the query's).
using Params = std::vector<std::pair<std::string, std::string>>;

// Beside an answer file NAME, optional sidecars:
//   NAME.vary  the parameters that choose a variant, one name a line, most important first
//              ("#" starts a comment line);
//   NAME.type  the content type of NAME and of all its variants, one line.
// A variant is NAME followed by ".param=value" for some of the listed parameters, in the listed
// order ("str.php.com=3.type=twitter"). Only values of 1 to 64 characters of [A-Za-z0-9_-] take
// part; a present value outside that set makes the request get NAME itself.
inline constexpr const char* kVarySuffix = ".vary";
inline constexpr const char* kTypeSuffix = ".type";
inline constexpr size_t kMaxValueLength = 64;

struct Answer {
  std::filesystem::path file;  // the file to send
  std::string type;            // empty: sniff it from the body (ContentTypeOf)
};

// A value that may become part of a variant's file name.
bool SafeValue(const std::string& value);

// The answer to `path` (absolute, "/..."), or nullopt when no file answers it: a missing file, a
// folder, a path climbing out of the data folder, or a sidecar's or a variant's own name. Throws
// std::runtime_error naming the sidecar and line when a sidecar is malformed.
std::optional<Answer> FindAnswer(const std::filesystem::path& data_dir, const std::string& path,
                                 const Params& params);

// The type to send when the answer has none of its own: by the file's extension, else from the
// body (JSON, XML, HTML), else UTF-8 text.
std::string ContentTypeOf(const std::filesystem::path& file, const std::string& body);

// Every problem of the data folder's sidecars and variants, each "file:line: what" or
// "file: what" (a malformed sidecar, a sidecar or a variant without its answer, a variant naming
// parameters its answer does not list or in another order). Empty when all is well.
std::vector<std::string> CheckAnswers(const std::filesystem::path& data_dir);

}  // namespace qm::server
