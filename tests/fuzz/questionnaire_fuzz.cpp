// The questionnaire definition: the reader. An error names the file and a line of it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "questionnaire/definition.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const qm::UIQuestionnaire::Definition def =
      qm::UIQuestionnaire::ParseDefinition(text, "tovelkar/questionnaire.txt");
  if (!def.error.empty())
    QM_FUZZ_CHECK(qm::fuzz::StartsWith(def.error, "tovelkar/questionnaire.txt:"), def.error);
  for (const auto& record : def.records)
    (void)qm::UIQuestionnaire::FindRecord(def.records, record.Tag());
  return 0;
}
