// The disk cache of rendered pictures: what is stored reads back for the same key only; an entry
// that is damaged, cut short, padded, or written for another key or size is ignored, and the next
// store rewrites it.
#include "pictures/picture_cache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qm {
namespace {

namespace fs = std::filesystem;

class PictureCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qm_picture_cache_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    for (int i = 0; i < 12; ++i) px_.push_back(0xFF000000u | uint32_t(i * 0x10203));
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Bytes(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void Put(const fs::path& f, const std::string& b) {
    std::ofstream(f, std::ios::binary | std::ios::trunc) << b;
  }
  fs::path dir_;
  std::vector<uint32_t> px_;  // 4 x 3
};

TEST_F(PictureCacheTest, AStoredEntryReadsBackForItsKeyOnly) {
  const PictureCache cache(dir_ / "sub");
  EXPECT_FALSE(cache.Load(42, 4, 3));
  ASSERT_TRUE(cache.Store(42, 4, 3, px_));
  EXPECT_EQ(cache.Load(42, 4, 3), px_);
  EXPECT_FALSE(cache.Load(43, 4, 3));        // another picture
  EXPECT_FALSE(cache.Load(42, 3, 4));        // another size
  EXPECT_FALSE(cache.Store(42, 4, 4, px_));  // pixels that do not fit the size
  // No temporary files are left behind.
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir_ / "sub")) {
    EXPECT_EQ(e.path().extension(), ".px") << e.path();
    ++files;
  }
  EXPECT_EQ(files, 1u);
}

TEST_F(PictureCacheTest, DamagedOrForeignEntriesAreIgnoredAndRewritten) {
  const PictureCache cache(dir_);
  ASSERT_TRUE(cache.Store(42, 4, 3, px_));
  const fs::path entry = cache.EntryPath(42, 4, 3);
  const std::string good = Bytes(entry);
  ASSERT_EQ(good.size(), 32 + px_.size() * 4);
  // Another picture's entry under this name (a stale or copied file).
  ASSERT_TRUE(cache.Store(7, 4, 3, px_));
  const std::string other_key = Bytes(cache.EntryPath(7, 4, 3));
  auto flipped = [&](size_t at, char bits) {
    std::string b = good;
    b[at] = static_cast<char>(b[at] ^ bits);
    return b;
  };
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"a flipped pixel bit", flipped(40, 1)},
      {"a flipped header byte", flipped(2, 0x20)},
      {"another size in the header", flipped(16, 0x07)},
      {"cut short", good.substr(0, good.size() - 1)},
      {"only a header", good.substr(0, 32)},
      {"padded", good + "x"},
      {"empty", ""},
      {"another picture's entry", other_key},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put(entry, c.bytes);
    EXPECT_FALSE(cache.Load(42, 4, 3));
    ASSERT_TRUE(cache.Store(42, 4, 3, px_));
    EXPECT_EQ(cache.Load(42, 4, 3), px_);
  }
}

TEST_F(PictureCacheTest, TheDefaultFolderFollowsXdgCacheHomeThenHome) {
  const char* old_xdg = std::getenv("XDG_CACHE_HOME");
  const char* old_home = std::getenv("HOME");
  const std::string xdg = old_xdg ? old_xdg : "", home = old_home ? old_home : "";
  setenv("XDG_CACHE_HOME", "/tmp/xdg", 1);
  setenv("HOME", "/tmp/home", 1);
  EXPECT_EQ(PictureCache::DefaultDir(), fs::path("/tmp/xdg/quenmora/pictures"));
  setenv("XDG_CACHE_HOME", "", 1);
  EXPECT_EQ(PictureCache::DefaultDir(), fs::path("/tmp/home/.cache/quenmora/pictures"));
  unsetenv("XDG_CACHE_HOME");
  unsetenv("HOME");
  EXPECT_TRUE(PictureCache::DefaultDir().empty());
  EXPECT_FALSE(PictureCache().enabled());
  EXPECT_FALSE(PictureCache().Store(1, 1, 1, {0}));
  if (old_xdg) setenv("XDG_CACHE_HOME", xdg.c_str(), 1);
  if (old_home) setenv("HOME", home.c_str(), 1);
}

}  // namespace
}  // namespace qm
