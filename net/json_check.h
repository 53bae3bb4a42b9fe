// The list of ad JSON files to refresh: one GET of the content server's list (not the base URL,
// so a switch to the fallback does not move it), kept as the names of the last good answer. It
// starts nothing by itself and downloads none of the files it lists.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/sequence.h"
#include "engine/singleton.h"

namespace qm {

class JsonCheck : public Singleton<JsonCheck> {
 public:
  static constexpr std::string_view kTypeName = "JsonCheck";
  static constexpr std::string_view kPath = "velmarisk/json/jsoncheck.php?version=100&os=android";
  // The list request waits this long on the game clock, then counts as failed (the client's own
  // default time-out).
  static constexpr double kTimeout = 30.0;

  // "https://" + the content server + "/" + kPath; empty when no content server is configured.
  std::string Url() const;

  // Timed: clears IsError, asks for the list and waits for the answer (at most kTimeout). A 200
  // with names replaces the list; anything else (no answer, a time-out, another code, an empty
  // body) sets IsError and keeps the list as it was.
  Seq IRequestWWW();
  // Replaces the list with the pieces of `value` cut at ",", empty pieces dropped, not trimmed
  // (one line end closing the whole answer is dropped first).
  // The names become file names and addresses later, so every piece must be printable ASCII
  // without "/" or "\\" and not "." or "..": an answer with any other piece is refused whole
  // (false, `why` says which piece) and the list stays as it was.
  bool StringShaping(std::string_view value, std::string* why = nullptr);

  const std::vector<std::string>& Data() const { return jsonreads_; }
  bool IsError() const { return is_error_; }

 private:
  std::vector<std::string> jsonreads_;
  bool is_error_ = false;
};

}  // namespace qm
