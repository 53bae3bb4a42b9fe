// Loads a stage's hint and answer texts from the hint files packaged with the game (folder
// "hint" of the read-only data folder, one entry per line: key "＝" value) into a table of texts.
// It reads local files only; no server is contacted.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/sequence.h"
#include "loader/binder.h"

namespace qm {

class HintTextDL : public Component {
 public:
  static constexpr std::string_view kTypeName = "HintTextDL";

  std::vector<std::string> splittags{"\n"};  // separators that cut a file into entries
  std::map<std::string, std::string, std::less<>> datas;
  int stageid = 0;

  static void Bind(HintTextDL& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }

  // Sets the stage and reads the files one after another (timed sequence: wait for it).
  Seq Init(int stage_id, std::vector<std::string> paths);
  Seq TextDL(std::vector<std::string> paths);
  // The entry subkey + "_" + two-digit stage, or "None".
  std::string GetData(std::string_view subkey) const { return GetData(subkey, stageid); }
  std::string GetData(std::string_view subkey, int subindex) const;
  // Parses one file's text into `datas`. LF and CRLF line ends read alike and blank lines are
  // skipped; a lone "/" or an entry without "＝" is logged as an error naming `source` and the
  // line (the entry without "＝" still stores "None" under the stage's key). A text longer than
  // kMaxFileBytes is refused with an error and stores nothing.
  static constexpr size_t kMaxFileBytes = 1 << 20;
  void DataDeserialize(std::string_view dldata);
  void DataDeserialize(std::string_view dldata, std::string_view source);
  void DataDebugLog() const;
};

}  // namespace qm
