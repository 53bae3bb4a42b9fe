/*
 * Exercises a key-value store kept in SQLite through its public calls: typed values, commits at
 * frame ends, damaged files, and disks that refuse writes. Most tests write through one store, let
 * it go out of scope or commit, then open another on the same folder, so the second one shows what
 * reached the disk and not what memory held. Warnings collect in a list shared within the process,
 * so tests that prepare a save with a store of their own clear it before the open whose warnings
 * they count. Files are also made or altered behind the store's back, and bytes are compared
 * before and after to show that a save was moved or left alone intact.
 */
#include "backends/sqlite/sqlite_prefs.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/backends/sqlite/prefs_test_util.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::SaveDirTest;
using test::WriteBytes;

using Value = SqlitePrefs::Value;

// The alternative held by the value picks the setter, so one table can mix types. Whatever is
// neither int nor float must be a string: std::get throws on anything else.
void Put(SqlitePrefs& p, const std::string& key, const Value& v) {
  if (auto* i = std::get_if<int32_t>(&v))
    p.SetInt(key, *i);
  else if (auto* f = std::get_if<float>(&v))
    p.SetFloat(key, *f);
  else
    p.SetString(key, std::get<std::string>(v));
}

// Builds a float from its exact bits, which reaches values that are awkward or impossible to write
// as literals: 0x00000001 is the smallest denormal, 0x007fffff the largest, and NaNs can carry a
// chosen payload.
float Bits(uint32_t b) {
  return std::bit_cast<float>(b);
}

struct Entry {
  std::string key;
  Value value;
};

// Every kind of value and key the game can throw at the store.
const std::vector<Entry>& Table() {
  using L = std::numeric_limits<float>;
  // Built once, on the first call, so the returned reference stays valid. The strings with a nul
  // inside are given their lengths, 10 and 14, because construction from a plain char pointer
  // would stop at the nul.
  static const std::vector<Entry> table = {
      {"LastStage", int32_t{8}},
      {"int_max", std::numeric_limits<int32_t>::max()},
      {"int_min", std::numeric_limits<int32_t>::min()},
      {"int_zero", int32_t{0}},
      {"int_minus_one", int32_t{-1}},
      {"fade_min", 1.4f},
      {"float_third", 1.0f / 3.0f},
      {"float_neg_zero", -0.0f},
      {"float_zero", 0.0f},
      {"float_denorm_min", L::denorm_min()},
      {"float_denorm_max", Bits(0x007fffff)},
      {"float_min_normal", L::min()},
      {"float_max", L::max()},
      {"float_lowest", L::lowest()},
      {"float_inf", L::infinity()},
      {"float_neg_inf", -L::infinity()},
      {"float_nan_payload", Bits(0x7fc12345)},
      {"float_neg_nan_payload", Bits(0xffc00001)},
      {"ClearStage1", std::string("Clear")},
      {"text_empty", std::string()},
      {"クッキー", std::string("暗号化済みのクッキー==")},
      {"アンケート", int32_t{1}},
      {"x'); DROP TABLE prefs;--", std::string("'); DELETE FROM prefs; --")},
      {"quote\"double", std::string("a\"b'c`d")},
      {"", std::string("empty key")},
      {"percent %s %d ?1 :name @x $y", std::string("?1 ?2 %s")},
      {std::string("nul\0inside", 10), std::string("value\0with nul", 14)},
      {"long_text", std::string(100000, 'q')},
      {"getSettingXmlTime", std::string("01/01/2000 00:00:00")},
  };
  return table;
}

// The defaults passed here (77, 7.0f, "default") occur nowhere in the table, so a value that is
// lost or read back as another type cannot pass by accident. A failed assertion leaves just this
// helper; the caller's loop goes on to the next entry.
void ExpectHolds(const SqlitePrefs& p, const Entry& e) {
  SCOPED_TRACE("key: " + e.key);
  ASSERT_TRUE(p.HasKey(e.key));
  if (auto* i = std::get_if<int32_t>(&e.value)) {
    EXPECT_EQ(p.GetInt(e.key, 77), *i);
  } else if (auto* f = std::get_if<float>(&e.value)) {
    // Compared as bits, because a NaN never equals itself and -0.0 equals 0.0: a float comparison
    // would fail on the first and miss a lost sign in the second.
    EXPECT_EQ(std::bit_cast<uint32_t>(p.GetFloat(e.key, 7.0f)), std::bit_cast<uint32_t>(*f));
  } else {
    EXPECT_EQ(p.GetString(e.key, "default"), std::get<std::string>(e.value));
  }
}

using SqlitePrefsTest = SaveDirTest;

TEST_F(SqlitePrefsTest, EveryValueSurvivesReopenWithItsTypeAndBits) {
  {
    SqlitePrefs p(dir);
    ASSERT_TRUE(p.on_disk());
    for (const auto& e : Table()) Put(p, e.key, e.value);
    p.EndFrame();
    // All the entries were set within one frame, so they share a single commit.
    EXPECT_EQ(p.commits(), 1);
  }
  // The first store is destroyed by now, so these values can come only from the file.
  SqlitePrefs p(dir);
  for (const auto& e : Table()) ExpectHolds(p, e);
  EXPECT_TRUE(warnings().empty());
}

// A getter does not convert: the stored type must match or the default comes back. The string "7"
// read as an int gives 3, not 7, and the int 5 read as a float gives 9.5.
TEST_F(SqlitePrefsTest, ReadOfAnotherTypeGivesTheDefault) {
  SqlitePrefs p(dir);
  p.SetInt("i", 5);
  p.SetFloat("f", 2.5f);
  p.SetString("s", "7");
  EXPECT_EQ(p.GetFloat("i", 9.5f), 9.5f);
  EXPECT_EQ(p.GetString("i", "d"), "d");
  EXPECT_EQ(p.GetInt("f", 3), 3);
  EXPECT_EQ(p.GetString("f", "d"), "d");
  EXPECT_EQ(p.GetInt("s", 3), 3);
  EXPECT_EQ(p.GetFloat("s", 1.5f), 1.5f);
  EXPECT_EQ(p.GetInt("missing", 4), 4);
  EXPECT_EQ(p.GetString("missing"), "");
  EXPECT_EQ(p.GetFloat("missing"), 0.0f);
}

// The two values go into separate frames so that the integer row is really on disk before the
// string takes its place. The reopened store must then find the string alone, with no trace of the
// old type.
TEST_F(SqlitePrefsTest, AWriteReplacesAValueOfAnotherTypeOnDiskToo) {
  {
    SqlitePrefs p(dir);
    p.SetInt("k", 1);
    p.EndFrame();
    p.SetString("k", "v");
    p.EndFrame();
  }
  SqlitePrefs p(dir);
  EXPECT_EQ(p.GetString("k"), "v");
  EXPECT_EQ(p.GetInt("k", -3), -3);
}

TEST_F(SqlitePrefsTest, DescribeGivesTheTextForm) {
  SqlitePrefs p(dir);
  struct Case {
    Value v;
    std::string text;
  } const cases[] = {
      {int32_t{-42}, "-42"},
      {int32_t{2147483647}, "2147483647"},
      {0.1f, "0.1"},
      {1.4f, "1.4"},
      {-0.0f, "-0"},
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
      {Bits(0x00000001), "1e-45"},
      {std::string("Clear"), "Clear"},
      {std::string(), ""},
  };
  // One key is reused for every case, so the text must follow the value and type set last. No
  // frame ends here: Describe answers from what has been set, committed or not.
  for (const auto& c : cases) {
    Put(p, "k", c.v);
    bool found = false;
    EXPECT_EQ(p.Describe("k", &found), c.text);
    EXPECT_TRUE(found);
  }
  // Starts as true so that the check below proves Describe clears the flag for a missing key, just
  // as the loop starts from false to prove that it sets it.
  bool found = true;
  EXPECT_EQ(p.Describe("missing", &found), "");
  EXPECT_FALSE(found);
}

TEST_F(SqlitePrefsTest, DescribedFloatReadsBackToTheSameFloat) {
  SqlitePrefs p(dir);
  // A fixed seed gives the same sequence on every run, so a failing value can be reproduced.
  std::mt19937 rng(7);
  for (int i = 0; i < 2000; ++i) {
    // Random bits spread over all exponents, denormals and infinities included, where random
    // decimal values would cluster in a narrow range.
    float f = Bits(rng());
    if (f != f) continue;  // NaN has no numeric text to compare
    p.SetFloat("f", f);
    bool found;
    // The text must carry enough digits to identify one float, and the bit comparison also demands
    // the sign of a zero.
    EXPECT_EQ(std::bit_cast<uint32_t>(std::strtof(p.Describe("f", &found).c_str(), nullptr)),
              std::bit_cast<uint32_t>(f))
        << p.Describe("f", &found);
  }
}

TEST_F(SqlitePrefsTest, OnlyFramesThatChangedSomethingCommitAndOnlyTheirKeys) {
  SqlitePrefs p(dir);
  // Nothing has been set yet, so this frame end must not count as a commit.
  p.EndFrame();
  EXPECT_EQ(p.commits(), 0);
  for (int i = 0; i < 100; ++i) p.SetInt(fmt::format("key{}", i), i);
  p.EndFrame();
  EXPECT_EQ(p.commits(), 1);
  EXPECT_EQ(p.rows_in_last_commit(), 100);
  p.EndFrame();
  p.EndFrame();
  EXPECT_EQ(p.commits(), 1);

  // Setting an equal value must not mark the key as changed, or a game that rewrites its state
  // every frame would commit every frame.
  p.SetInt("key3", 3);  // the value it already holds
  p.EndFrame();
  EXPECT_EQ(p.commits(), 1);

  // Expected rows: key3 counts once although it is set twice, key4 counts for its new type and
  // value, and key5 for its deletion. Deleting a key that was never there adds nothing, which
  // leaves 3.
  p.SetInt("key3", 30);
  p.SetInt("key3", 31);
  p.SetString("key4", "four");
  p.DeleteKey("key5");
  p.DeleteKey("never_there");
  EXPECT_TRUE(p.pending());
  p.EndFrame();
  EXPECT_FALSE(p.pending());
  EXPECT_EQ(p.commits(), 2);
  EXPECT_EQ(p.rows_in_last_commit(), 3);
}

TEST_F(SqlitePrefsTest, ACommittedFrameIsOnDiskWhileTheStoreIsStillOpen) {
  SqlitePrefs writer(dir);
  writer.SetString("ClearStage1", "Clear");
  writer.SetInt("LastStage", 1);
  writer.EndFrame();
  // No Save, no close: a second connection (as after a kill) already sees the frame.
  SqlitePrefs reader(dir);
  EXPECT_EQ(reader.GetString("ClearStage1"), "Clear");
  EXPECT_EQ(reader.GetInt("LastStage"), 1);
  writer.SetInt("LastStage", 2);
  // The temporary store opens, reads and closes within this expression, so it sees the committed 1
  // while the writer's 2 is still in memory.
  EXPECT_EQ(SqlitePrefs(dir).GetInt("LastStage"), 1) << "not yet committed";
  writer.Save();
  EXPECT_EQ(SqlitePrefs(dir).GetInt("LastStage"), 2);
}

TEST_F(SqlitePrefsTest, DeleteKeyAndDeleteAllPersist) {
  {
    SqlitePrefs p(dir);
    p.SetInt("a", 1);
    p.SetInt("b", 2);
    p.SetInt("c", 3);
    p.EndFrame();
    p.DeleteKey("a");
    p.EndFrame();
  }
  {
    SqlitePrefs p(dir);
    EXPECT_FALSE(p.HasKey("a"));
    EXPECT_EQ(p.GetInt("b"), 2);
    // The wipe and the write after it belong to one frame and must be applied in that order: b and
    // c go, d stays, and commits() rises by just one.
    p.DeleteAll();
    p.SetInt("d", 4);  // after DeleteAll in the same frame: kept
    p.EndFrame();
    EXPECT_EQ(p.commits(), 1);
  }
  {
    SqlitePrefs p(dir);
    EXPECT_FALSE(p.HasKey("b"));
    EXPECT_FALSE(p.HasKey("c"));
    EXPECT_EQ(p.GetInt("d"), 4);
    p.DeleteAll();
  }  // committed by the destructor
  SqlitePrefs p(dir);
  EXPECT_FALSE(p.HasKey("d"));
}

TEST_F(SqlitePrefsTest, SaveAndCloseCommitWithoutAFrameEnd) {
  {
    SqlitePrefs p(dir);
    p.SetInt("saved", 1);
    p.Save();
    // Save commits what is pending by itself, with no EndFrame before it; Close below must do the
    // same for its key.
    EXPECT_EQ(p.commits(), 1);
    p.SetInt("closed", 2);
    p.Close();
    EXPECT_FALSE(p.on_disk());
    p.SetInt("after_close", 3);  // memory only now
    EXPECT_EQ(p.GetInt("after_close"), 3);
  }
  SqlitePrefs p(dir);
  EXPECT_EQ(p.GetInt("saved"), 1);
  EXPECT_EQ(p.GetInt("closed"), 2);
  EXPECT_FALSE(p.HasKey("after_close"));
}

TEST_F(SqlitePrefsTest, AMissingSaveFolderIsCreated) {
  // Two levels are missing, so creating the last folder alone would not be enough. Each temporary
  // store below closes at the end of its statement, which commits the value before the next one
  // opens.
  fs::path nested = dir / "a" / "b";
  { SqlitePrefs(nested).SetInt("x", 1); }
  EXPECT_EQ(SqlitePrefs(nested).GetInt("x"), 1);
  EXPECT_TRUE(warnings().empty());
}

// --- Damaged files ---

// Writes a real store with enough rows to span many pages, then closes it.
void WriteRealStore(const fs::path& dir) {
  SqlitePrefs p(dir);
  // 300 values of 200 bytes make at least 60,000 bytes, so cutting the file in half or overwriting
  // it from byte 8192 on is bound to hit stored data.
  for (int i = 0; i < 300; ++i)
    p.SetString(fmt::format("key{}", i), std::string(200, 'a' + i % 26));
  p.Save();
}

// Runs SQL through a plain SQLite connection, bypassing the store. A missing file is created and
// an existing one is altered in place, so this serves both to build foreign databases and to
// tamper with a real save.
void MakeSqliteFile(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores. The maker is a plain function pointer, so the lambdas in the table cannot capture
// anything.
struct DamageCase {
  const char* name;
  void (*make)(const fs::path& dir, const fs::path& file);
};

const DamageCase kDamage[] = {
    {"truncated_store",
     [](const fs::path& dir, const fs::path& file) {
       WriteRealStore(dir);
       fs::resize_file(file, fs::file_size(file) / 2);
     }},
    {"header_only_store",
     [](const fs::path& dir, const fs::path& file) {
       WriteRealStore(dir);
       // 100 bytes is the length of SQLite's file header: the file still identifies itself as a
       // database, but nothing it describes is there.
       fs::resize_file(file, 100);
     }},
    {"overwritten_pages",
     [](const fs::path& dir, const fs::path& file) {
       WriteRealStore(dir);
       std::string bytes = ReadBytes(file);
       // The first 8192 bytes stay whole, so the header still looks right and the damage shows
       // only further in. From there every seventh byte is replaced.
       for (size_t i = 4096 * 2; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(i * 31);
       WriteBytes(file, bytes);
     }},
    {"random_bytes",
     [](const fs::path&, const fs::path& file) {
       std::mt19937 rng(1);
       std::string bytes(8192, '\0');
       for (char& c : bytes) c = static_cast<char>(rng());
       WriteBytes(file, bytes);
     }},
    {"empty_file", [](const fs::path&, const fs::path& file) { WriteBytes(file, ""); }},
    {"text_file",
     [](const fs::path&, const fs::path& file) { WriteBytes(file, "ClearStage1=Clear\n"); }},
    {"foreign_database",
     [](const fs::path&, const fs::path& file) {
       MakeSqliteFile(file,
                      "CREATE TABLE scores(name TEXT, points INTEGER);"
                      "INSERT INTO scores VALUES('someone', 100);");
     }},
    {"foreign_database_with_a_prefs_table",
     [](const fs::path&, const fs::path& file) {
       // Has a table of the right name with a LastStage row, but another application id. The test
       // expects LastStage to be absent, so a matching table name must not be enough to adopt a
       // file.
       MakeSqliteFile(file,
                      "PRAGMA application_id=42;"
                      "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind INTEGER, value);"
                      "INSERT INTO prefs VALUES('LastStage', 1, 5);");
     }},
    {"our_marker_without_our_table",
     [](const fs::path&, const fs::path& file) {
       // The opposite case: the marker is there but the table is not, so the marker alone must not
       // be enough either.
       MakeSqliteFile(file, "PRAGMA application_id=1364021318; CREATE TABLE other(x);");
     }},
    {"newer_save_format",
     [](const fs::path& dir, const fs::path& file) {
       WriteRealStore(dir);
       // The rows stay perfectly readable and only the version number is raised. Such a save must
       // be set aside unchanged, neither loaded nor overwritten.
       MakeSqliteFile(file, "PRAGMA user_version=2;");
     }},
    {"directory_in_its_place",
     [](const fs::path&, const fs::path& file) {
       fs::create_directory(file);
       // A file inside shows that the folder is moved with its contents rather than removed or
       // emptied.
       WriteBytes(file / "inside.txt", "kept");
     }},
};

class DamagedFileTest : public SaveDirTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedFileTest, IsMovedAsideWithAWarningAndPlayStartsEmpty) {
  GetParam().make(dir, file);
  ASSERT_TRUE(fs::exists(file));
  const bool was_dir = fs::is_directory(file);
  const std::string original = was_dir ? std::string() : ReadBytes(file);
  // Some makers open a store themselves; clearing here makes the count below cover just the open
  // under test.
  test::CapturedWarnings().clear();

  {
    SqlitePrefs p(dir);
    EXPECT_TRUE(p.on_disk());
    EXPECT_FALSE(p.HasKey("key0"));
    EXPECT_FALSE(p.HasKey("LastStage"));

    auto moved = MovedAside();
    // Asserted, not merely expected, because the lines below index the first element of both
    // lists.
    ASSERT_EQ(moved.size(), 1u);
    ASSERT_EQ(warnings().size(), 1u);
    // The player needs both paths to recover a save: where it was and where it lies now.
    EXPECT_NE(warnings()[0].find(file.string()), std::string::npos) << warnings()[0];
    EXPECT_NE(warnings()[0].find(moved[0].string()), std::string::npos) << warnings()[0];
    if (was_dir)
      EXPECT_EQ(ReadBytes(moved[0] / "inside.txt"), "kept");
    else
      EXPECT_EQ(ReadBytes(moved[0]), original);
    // Not followed by EndFrame; the store's destructor at the end of this block commits it, and
    // the reopen below relies on that.
    p.SetInt("LastStage", 3);
  }
  // The fresh file is a good one: it opens without a word and keeps what was written.
  test::CapturedWarnings().clear();
  SqlitePrefs p(dir);
  EXPECT_EQ(p.GetInt("LastStage"), 3);
  EXPECT_TRUE(warnings().empty());
  // Still the one from the first open: the second open moved nothing more.
  EXPECT_EQ(MovedAside().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Saves, DamagedFileTest, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.name); });

// Each turn puts garbage at the same path and opens a store, which moves it aside. The opens
// follow one another quickly, so the names chosen must differ even then, or an earlier file would
// be overwritten.
TEST_F(SqlitePrefsTest, ASecondDamagedFileNeverReplacesTheFirst) {
  std::vector<std::string> originals;
  for (int i = 0; i < 3; ++i) {
    originals.push_back(fmt::format("garbage number {}", i));
    WriteBytes(file, originals.back());
    SqlitePrefs p(dir);
  }
  auto moved = MovedAside();
  ASSERT_EQ(moved.size(), 3u);
  std::vector<std::string> kept;
  for (const auto& m : moved) kept.push_back(ReadBytes(m));
  // The order of the moved files need not match the order they were made in. The originals are
  // already sorted, as they differ only in a final digit from 0 to 2.
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, originals);
  EXPECT_EQ(warnings().size(), 3u);
}

// SQLite finds a log by the database's name plus "-wal". Left behind, the old log would sit beside
// the fresh file as if it were its own; moved under the matching name, it stays paired with the
// file it belongs to.
TEST_F(SqlitePrefsTest, TheLogOfADamagedFileIsMovedWithIt) {
  WriteBytes(file, "not a database");
  WriteBytes(fs::path(file.string() + "-wal"), "its log");
  SqlitePrefs p(dir);
  auto moved = Entries(".damaged-");
  ASSERT_EQ(moved.size(), 2u);  // the file and its "-wal"
  EXPECT_EQ(ReadBytes(moved[0]), "not a database");
  EXPECT_EQ(moved[1].string(), moved[0].string() + "-wal");
  EXPECT_EQ(ReadBytes(moved[1]), "its log");
}

TEST_F(SqlitePrefsTest, ARowOfUnknownFormIsSkippedAndTheRestLoads) {
  { SqlitePrefs(dir).SetInt("good", 1); }
  // One row has a kind the store does not know, the other claims kind 2 but holds text. Each costs
  // one warning and is dropped, without the whole file being treated as damaged.
  MakeSqliteFile(file, "INSERT INTO prefs VALUES('odd', 9, 1), ('float_as_text', 2, 'x');");
  SqlitePrefs p(dir);
  EXPECT_EQ(p.GetInt("good"), 1);
  EXPECT_FALSE(p.HasKey("odd"));
  EXPECT_FALSE(p.HasKey("float_as_text"));
  EXPECT_EQ(warnings().size(), 2u);
  EXPECT_TRUE(Entries(".damaged-").empty());
}

// --- Disks that refuse writes ---

TEST_F(SqlitePrefsTest, AFullDiskIsReportedOnceAndWritingResumesWhenThereIsRoom) {
  SqlitePrefs p(dir);
  p.SetString("ClearStage1", "Clear");
  p.EndFrame();
  ASSERT_EQ(p.commits(), 1);

  p.FreezeSizeForTest(true);
  for (int frame = 0; frame < 10; ++frame) {
    // Each frame adds a new key, so the failed frames pile up: after ten of them 500,000 bytes
    // wait in memory, and none may be dropped.
    p.SetString(fmt::format("big{}", frame), std::string(50000, 'x'));
    p.EndFrame();
  }
  p.Save();
  EXPECT_TRUE(p.commit_failing());
  EXPECT_TRUE(p.pending());
  EXPECT_EQ(p.commits(), 1);
  ASSERT_EQ(warnings().size(), 1u);
  EXPECT_NE(warnings()[0].find(file.string()), std::string::npos);
  EXPECT_EQ(p.GetString("big9").size(), 50000u) << "play goes on from memory";
  EXPECT_EQ(SqlitePrefs(dir).GetString("ClearStage1"), "Clear") << "earlier commits untouched";

  p.FreezeSizeForTest(false);
  // Nothing new was set since the failures, so this frame end must retry the whole backlog by
  // itself. The warning count stays at one.
  p.EndFrame();
  EXPECT_FALSE(p.commit_failing());
  EXPECT_FALSE(p.pending());
  EXPECT_EQ(warnings().size(), 1u);
  SqlitePrefs reopened(dir);
  for (int frame = 0; frame < 10; ++frame)
    EXPECT_EQ(reopened.GetString(fmt::format("big{}", frame)).size(), 50000u);
}

// Real permissions: only meaningful for a user that permissions apply to.
TEST_F(SqlitePrefsTest, AReadOnlySaveFileIsReportedOnceAndPlayGoesOn) {
  if (geteuid() == 0)
    GTEST_SKIP() << "root ignores file permissions; the full-disk test covers "
                    "the failing-commit path";
  { SqlitePrefs(dir).SetInt("kept", 1); }
  fs::permissions(file, fs::perms::owner_read);
  // Without write permission on the folder SQLite cannot create its side files there, so
  // protecting the file alone would test less.
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  {
    SqlitePrefs p(dir);
    for (int i = 0; i < 5; ++i) {
      p.SetInt("new", i);
      p.EndFrame();
    }
    EXPECT_EQ(p.GetInt("kept"), 1) << "what the file holds is still loaded";
    EXPECT_EQ(p.GetInt("new"), 4);
    // Five frames fail to commit, yet the player is told once.
    EXPECT_EQ(warnings().size(), 1u) << (warnings().empty() ? "" : warnings()[0]);
  }
  fs::permissions(dir, fs::perms::owner_all);
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(SqlitePrefs(dir).GetInt("kept"), 1) << "the file was left alone";
  EXPECT_TRUE(Entries(".damaged-").empty());
}

TEST_F(SqlitePrefsTest, AnUnwritableSaveFolderMeansMemoryOnlyWithOneWarning) {
  if (geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  SqlitePrefs p(dir);
  EXPECT_FALSE(p.on_disk());
  p.SetInt("x", 1);
  p.EndFrame();
  p.Save();
  EXPECT_EQ(p.GetInt("x"), 1);
  EXPECT_EQ(warnings().size(), 1u);
}

// --- Intact saves that cannot be written at start ---

// Leaves in `to` a save whose last commit is still in its log (-wal), not checkpointed into the
// file, as a game killed mid-session leaves it; no log index (-shm). The file alone holds
// LastStage 4, file and log LastStage 5.
void SaveWithCommitsInItsLog(const fs::path& from, const fs::path& to) {
  // This store must stay open until the copies are made: closing the last connection makes SQLite
  // move the log into the file and delete it, and the copy would then hold LastStage 5 with no
  // log.
  SqlitePrefs p(from);
  p.SetInt("LastStage", 4);
  p.SetString("ClearStage1", "Clear");
  p.EndFrame();
  p.Save();                  // a pause: checkpointed into the file
  p.SetInt("LastStage", 5);  // a second commit, in the log only
  p.EndFrame();
  ASSERT_EQ(p.commits(), 2);
  fs::create_directories(to);
  for (const char* side : {"", "-wal"}) {
    const fs::path src = from / ("prefs.sqlite3" + std::string(side));
    ASSERT_TRUE(fs::exists(src)) << src;
    fs::copy_file(src, to / src.filename());
  }
  // An empty log would leave the callers testing an ordinary save without noticing.
  ASSERT_GT(fs::file_size(to / "prefs.sqlite3-wal"), 0u);
}

// Runs `check` as a user that file permissions apply to: as itself when it is not root, or else in
// a child process that has become the unprivileged user "nobody". Returns what went wrong, or "".
std::string AsUnprivilegedUser(const std::function<std::string()>& check) {
  if (geteuid() != 0) return check();
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return "no pipe";
  // Giving up root cannot be undone, so it happens in a child. Failures recorded by the test
  // framework there would never reach this process, which is why the check returns text, sent back
  // through the pipe.
  const pid_t pid = fork();
  if (pid < 0) return "cannot fork";
  if (pid == 0) {
    close(pipe_fds[0]);
    std::string problem;
    // Groups go first and the user last: once setuid has dropped root, the process may no longer
    // change its groups.
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
      problem = "SKIP: cannot become the user nobody here";
    else if (geteuid() == 0)
      problem = "SKIP: still root after setuid";
    else
      problem = check();
    (void)!write(pipe_fds[1], problem.data(), problem.size());
    // Leaves at once, skipping the destructors and exit handlers that the child inherited from the
    // test process.
    _exit(0);
  }
  // The parent's copy of the write end must be closed, or the read loop below would never see the
  // end of the data. Reading comes before waitpid so that a long message cannot leave the child
  // stuck on a full pipe.
  close(pipe_fds[1]);
  std::string problem;
  char buf[512];
  for (ssize_t n; (n = read(pipe_fds[0], buf, sizeof buf)) > 0;) problem.append(buf, n);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the check's process failed";
  return problem;
}

TEST_F(SqlitePrefsTest, AReadOnlyFolderWithCommitsInTheLogIsLoadedReadOnly) {
  const fs::path ro = dir / "ro";
  SaveWithCommitsInItsLog(dir / "live", ro);
  const std::string before = ReadBytes(ro / "prefs.sqlite3") + ReadBytes(ro / "prefs.sqlite3-wal");
  fs::permissions(ro / "prefs.sqlite3",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(ro / "prefs.sqlite3-wal",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  // The other user must be able to pass through this folder to reach the save inside it.
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const std::string problem = AsUnprivilegedUser([&]() -> std::string {
    test::CapturedWarnings().clear();
    SqlitePrefs p(ro);
    std::string out;
    // 5 exists only in the log, so reading 4 here would mean that the file was loaded and its log
    // ignored.
    if (p.GetInt("LastStage") != 5) out += fmt::format("LastStage {}; ", p.GetInt("LastStage"));
    if (p.GetString("ClearStage1") != "Clear") out += "ClearStage1 lost; ";
    if (!p.read_only() || p.on_disk()) out += "not read-only; ";
    p.SetInt("LastStage", 6);
    p.EndFrame();
    p.Save();
    if (p.GetInt("LastStage") != 6) out += "the session's change is not kept in memory; ";
    if (warnings().size() != 1)
      out += fmt::format("{} warnings; ", warnings().size());
    else if (warnings()[0].find("loaded read-only") == std::string::npos)
      out += "warning: " + warnings()[0];
    return out;
  });
  if (problem.starts_with("SKIP")) GTEST_SKIP() << problem;
  EXPECT_EQ(problem, "");
  EXPECT_EQ(ReadBytes(ro / "prefs.sqlite3") + ReadBytes(ro / "prefs.sqlite3-wal"), before)
      << "the save was not touched";
  // An index file here would mean that the folder was written to after all.
  EXPECT_FALSE(fs::exists(ro / "prefs.sqlite3-shm"));
}

// A full disk: a file may not grow, so SQLite cannot size the log's index ("disk I/O error").
class FullDisk {
 public:
  explicit FullDisk(rlim_t bytes) {
    old_handler_ = signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of killing us
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit lim = old_;
    // Only the soft limit is lowered; the hard one stays, so the destructor can raise the soft
    // limit again without privileges. The limit applies to every file this process writes while
    // the object lives.
    lim.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lim);
  }
  ~FullDisk() {
    // The limit goes back before the signal handler, so that no write can meet the low limit while
    // the signal would still kill the process.
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
};

TEST_F(SqlitePrefsTest, AFullDiskAtStartLoadsTheSaveReadOnly) {
  struct Case {
    const char* name;
    bool log;  // the last session's last commit still in the log
    int32_t last_stage;
    const char* warning;  // part of the one warning
  };
  // With the log, its copy in the temporary folder cannot grow either: what the file itself holds
  // (the state at the last pause) is loaded, and the warning says what is missing.
  for (const Case& c : {Case{"closed cleanly", false, 5, "loaded read-only"},
                        Case{"commits in the log", true, 4, "its log could not be read"}}) {
    SCOPED_TRACE(c.name);
    const fs::path save = dir / c.name;
    if (c.log) {
      SaveWithCommitsInItsLog(dir / "live", save);
    } else {
      SqlitePrefs p(save);
      p.SetInt("LastStage", 5);
      p.SetString("ClearStage1", "Clear");
    }
    const std::string before = ReadBytes(save / "prefs.sqlite3");
    test::CapturedWarnings().clear();
    {
      // Declared before the store, so it is destroyed after it: the store's closing also runs
      // under the limit.
      FullDisk full(1024);  // no file may grow past 1 KiB: less than the index needs
      SqlitePrefs p(save);
      EXPECT_EQ(p.GetInt("LastStage"), c.last_stage);
      EXPECT_EQ(p.GetString("ClearStage1"), "Clear");
      EXPECT_TRUE(p.read_only());
      p.SetInt("LastStage", 6);
      p.EndFrame();
      p.Save();
      EXPECT_EQ(p.GetInt("LastStage"), 6);
    }
    ASSERT_EQ(warnings().size(), 1u);
    EXPECT_NE(warnings()[0].find("loaded read-only"), std::string::npos) << warnings()[0];
    EXPECT_NE(warnings()[0].find(c.warning), std::string::npos) << warnings()[0];
    EXPECT_NE(warnings()[0].find(save.string()), std::string::npos) << warnings()[0];
    EXPECT_EQ(ReadBytes(save / "prefs.sqlite3"), before) << "the save was not touched";
    SqlitePrefs later(save);  // room again: the next session writes as usual
    EXPECT_EQ(later.GetString("ClearStage1"), "Clear");
    // In the log case the session before saw 4 and set 6 in memory. Finding 5 now shows that the
    // log survived that session and that its change was not written.
    EXPECT_EQ(later.GetInt("LastStage"), 5) << "nothing was lost for later sessions";
    EXPECT_FALSE(later.read_only());
    EXPECT_TRUE(later.on_disk());
  }
}

}  // namespace
}  // namespace qm
