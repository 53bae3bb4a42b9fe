// The boot answer (a JSON object of texts) and the number readings of its limits: a refusal says
// why, and a limit that reads is finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "net/init_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto init = qm::InitData::FromJson(body, "attribution", &error);
  if (!init) {
    QM_FUZZ_CHECK(!error.empty(), "a refused answer gave no reason");
    return 0;
  }
  for (const std::string* limit :
       {&init->pause_limit_secound, &init->menu_limit_secound, &init->menu_limit_count}) {
    if (const auto f = qm::ReadLimitFloat(*limit))
      QM_FUZZ_CHECK(std::isfinite(*f), *limit + " read as " + std::to_string(*f));
    (void)qm::ReadLimitInt(*limit);
  }
  return 0;
}
