// Helpers shared by the preference store tests: a scratch save folder per test and a capture of
// the warnings that reach the log. Owns nothing outside the scratch folder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/debug.h"

namespace qm::test {

inline std::vector<std::string>& CapturedWarnings() {
  static std::vector<std::string> lines;
  return lines;
}

inline void CaptureSink(std::string_view level, std::string_view text) {
  if (level == "warning" || level == "error") CapturedWarnings().emplace_back(text);
}

// A fresh, empty save folder for each test, removed afterwards; warnings are captured meanwhile.
class SaveDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (std::filesystem::temp_directory_path() / "qm_prefs_XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir = templ;
    file = dir / "prefs.sqlite3";
    CapturedWarnings().clear();
    Debug::SetSink(&CaptureSink);
  }
  void TearDown() override {
    Debug::SetSink(nullptr);
    std::error_code ec;
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir, ec);
  }
  const std::vector<std::string>& warnings() const { return CapturedWarnings(); }

  // Entries of the save folder whose names contain `part`.
  std::vector<std::filesystem::path> Entries(std::string_view part) const {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().filename().string().find(part) != std::string::npos) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
  }

  // Save files moved aside, without the log and index files that travel with them.
  std::vector<std::filesystem::path> MovedAside() const {
    std::vector<std::filesystem::path> out;
    for (auto& p : Entries(".damaged-")) {
      std::string name = p.filename().string();
      if (!name.ends_with("-wal") && !name.ends_with("-shm")) out.push_back(p);
    }
    return out;
  }

  std::filesystem::path dir;
  std::filesystem::path file;
};

inline std::string ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace qm::test
