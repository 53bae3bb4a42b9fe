// The stage data file: whatever loads is written and loaded again unchanged (the same table and
// the same text), and a refused file is named in the error.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_check.h"
#include "persistence/data_file.h"

namespace {

void Write(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("qm_fuzz_stage_data_" + std::to_string(getpid()) + ".txt");
  Write(path, std::string(reinterpret_cast<const char*>(data), size));
  try {
    qm::DataFile::DataLoad(path);
  } catch (const qm::DataFileError& e) {
    QM_FUZZ_CHECK(e.file().find(path.filename().string()) != std::string::npos, e.what());
    return 0;
  }
  const std::string first = qm::DataFile::Serialise();
  const int count = qm::DataFile::GetDataCount();
  Write(path, first);
  try {
    qm::DataFile::DataLoad(path);
  } catch (const qm::DataFileError& e) {
    qm::fuzz::Fail("the written file does not load", e.what(), __FILE__, __LINE__);
  }
  QM_FUZZ_CHECK(qm::DataFile::GetDataCount() == count, "entries lost on reload: " + first);
  QM_FUZZ_CHECK(qm::DataFile::Serialise() == first, "the table changed on reload: " + first);
  return 0;
}
