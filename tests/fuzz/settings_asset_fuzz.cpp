// The shipped settings asset (Data/VornDataAsset.yaml): the reader. Every problem names the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "persistence/vorn_data.h"

// Parses the input bytes as asset text under a fixed source name, then checks both results, so
// entries are checked even when problems were reported.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string source = "Data/VornDataAsset.yaml";
  std::vector<std::string> problems;
  const auto asset = qm::VornDataAsset::Parse(
      std::string_view(reinterpret_cast<const char*>(data), size), source, problems);
  // The colon ends the name, so a longer one such as "Data/VornDataAsset.yaml2:" fails.
  for (const auto& p : problems) QM_FUZZ_CHECK(qm::fuzz::StartsWith(p, source + ":"), p);
  for (const auto& d : asset.GetDatas()) QM_FUZZ_CHECK(d != nullptr, "a null entry");
  return 0;
}
