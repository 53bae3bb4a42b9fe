// The settings document the content server sends: parsed, then written into a copy of the
// shipped settings asset. No sanitizer report; every record of the asset stays.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <tinyxml2.h>

#include "fuzz_check.h"
#include "net/load_xml_utility.h"
#include "persistence/vorn_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string shipped = [] {
    std::ifstream in(QM_CONTENT_DIR "/Data/VornDataAsset.yaml", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }();
  tinyxml2::XMLDocument doc;
  if (doc.Parse(reinterpret_cast<const char*>(data), size) != tinyxml2::XML_SUCCESS) return 0;
  std::vector<std::string> problems;
  auto asset = qm::VornDataAsset::Parse(shipped, "Data/VornDataAsset.yaml", problems);
  const size_t before = asset.GetDatas().size();
  qm::LoadXmlUtility utility;
  utility.Success(doc, &asset);
  QM_FUZZ_CHECK(asset.GetDatas().size() == before, "records added or lost");
  return 0;
}
