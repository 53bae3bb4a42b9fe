// Text files (content/text/<lang>/*.yaml): the value reader, then text events and string-table
// entries. Every problem names the file; a refused file says why.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "loader/text_files.h"
#include "loader/value.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = "text/en/fuzz.yaml";
  const std::string text(reinterpret_cast<const char*>(data), size);
  qm::Value root;
  qm::Problems problems;
  const bool ok = qm::ParseYaml(text, file, &root, problems);
  QM_FUZZ_CHECK(ok || !problems.empty(), "a refused file gave no reason");
  if (ok) {
    qm::LanguageTexts texts;
    qm::ParseTextFile(root, file, texts, problems);
    for (const auto& [name, where] : texts.event_files)
      QM_FUZZ_CHECK(where == file, name + " filed under " + where);
  }
  for (const auto& p : problems) QM_FUZZ_CHECK(p.file == file, p.ToString());
  return 0;
}
