/*
 * Checks MyPrefs, a cache of typed values in front of a preferences store that receives them as
 * text. An index entry, named by keys::kKeysInfo, lists the cached keys with a type suffix, such
 * as a_i for an integer, and lets a later run restore the types. Setters change the cache and
 * Flush carries it to the store; attaching again drops the cache, so the next use reloads through
 * the index. That state is shared by the whole process, which is why the fixture attaches its own
 * store before a test and detaches it afterwards.
 */
#include "persistence/my_prefs.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "backends/headless/memory_prefs.h"
#include "engine/debug.h"
#include "persistence/save_keys.h"
#include "tests/support/log_capture.h"

namespace qm {
namespace {

using test::LogCapture;

// A memory store that counts what reaches it, to tell a rewrite from a plain save.
class CountingPrefs : public MemoryPrefs {
 public:
  // Replaces the base version and just counts, since the tests need to know that a save was
  // requested, not to have one carried out.
  void Save() override { ++saves; }
  int saves = 0;
  int writes = 0;

 protected:
  // Counts writes made by a test through store.SetString as well as those from Flush, so tests
  // reset the counter or allow for their own writes.
  void Set(std::string_view key, Value v) override {
    ++writes;
    MemoryPrefs::Set(key, std::move(v));
  }
};

class MyPrefsTest : public ::testing::Test {
 protected:
  CountingPrefs store;
  void SetUp() override { MyPrefs::Attach(&store); }
  // The store is destroyed with the fixture while MyPrefs lives on, so it has to let go of the
  // pointer first.
  void TearDown() override { MyPrefs::Attach(nullptr); }
  // What the next run of the app sees: the same store, a fresh cache.
  void Restart() { MyPrefs::Attach(&store); }
  std::string Stored(std::string_view key) const {
    bool found = false;
    std::string text = store.Describe(key, &found);
    return found ? text : "<missing>";
  }
};

TEST_F(MyPrefsTest, GetIntWithADefaultAddsItAndTheNextFlushStoresIt) {
  EXPECT_EQ(MyPrefs::GetInt("a", 5), 5);
  EXPECT_TRUE(MyPrefs::HasKey("a"));
  MyPrefs::Flush();
  EXPECT_EQ(store.GetString("a"), "5");  // stored as text
  EXPECT_EQ(store.GetString(keys::kKeysInfo.name), "a_i");
  Restart();
  // No default is given here, so a value lost in the restart would read as 0.
  EXPECT_EQ(MyPrefs::GetInt("a"), 5);
}

TEST_F(MyPrefsTest, GettersWithoutADefaultAddNothing) {
  EXPECT_EQ(MyPrefs::GetString("x"), std::nullopt);
  EXPECT_EQ(MyPrefs::GetInt("i"), 0);
  EXPECT_EQ(MyPrefs::GetFloat("f"), 0.0f);
  EXPECT_FALSE(MyPrefs::GetBoolean("b"));
  EXPECT_EQ(MyPrefs::GetValue<std::string>("s"), "");
  for (const char* k : {"x", "i", "f", "b", "s"}) EXPECT_FALSE(MyPrefs::HasKey(k)) << k;
  MyPrefs::Flush();
  // Reading absent keys does not count as a change, so Flush does not even create an index.
  EXPECT_FALSE(store.HasKey(keys::kKeysInfo.name));
}

TEST_F(MyPrefsTest, ATextReplacingAnIntegerIsIndexedAsText) {
  MyPrefs::SetInt("k", 1);
  MyPrefs::SetString("k", "v");
  MyPrefs::Flush();
  // The key has a single index item with its latest type; k_i is replaced, not joined by k_s.
  EXPECT_EQ(store.GetString(keys::kKeysInfo.name), "k_s");
  EXPECT_EQ(store.GetString("k"), "v");
  EXPECT_THROW(MyPrefs::GetInt("k"), InvalidCastError);
}

// Every type, and keys that hold a suffix before their own, survive a restart exactly.
TEST_F(MyPrefsTest, EveryValueReadsBackExactlyAfterARestart) {
  // The numbers sit at the limits of their types. Keys such as x_i and flag_b_s_i check that only
  // the final suffix of an index item is cut off: x_i holding text is listed as x_i_s and must
  // come back as x_i.
  const std::vector<std::pair<std::string, MyPrefs::Value>> cases = {
      {"int", int32_t{-7}},
      {"int_min", std::numeric_limits<int32_t>::min()},
      {"int_max", std::numeric_limits<int32_t>::max()},
      {"tenth", 0.1f},
      {"huge", std::numeric_limits<float>::max()},
      {"tiny", std::numeric_limits<float>::denorm_min()},
      {"negzero", -0.0f},
      {"third", 1.0f / 3.0f},
      {"yes", true},
      {"no", false},
      {"empty", std::string()},
      {"text", std::string("a,b=c&d")},  // values may hold the index separator
      {"score_i_total", int32_t{3}},
      {"x_i", std::string("held as text")},
      {"name_s", 2.5f},
      {"flag_b_s_i", false},
      {"クッキー", std::string("日本語")},
  };
  for (const auto& [key, value] : cases) {
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          // Text has a setter of its own; the other alternatives go through SetValue, which picks
          // the stored type from the argument.
          if constexpr (std::is_same_v<T, std::string>)
            MyPrefs::SetString(key, v);
          else
            MyPrefs::SetValue(key, v);
        },
        value);
  }
  MyPrefs::Flush();
  Restart();
  for (const auto& [key, value] : cases) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(MyPrefs::HasKey(key));
    if (auto* i = std::get_if<int32_t>(&value)) {
      EXPECT_EQ(MyPrefs::GetInt(key), *i);
    } else if (auto* f = std::get_if<float>(&value)) {
      // Bits are compared because -0.0f == 0.0f holds, so a plain comparison would miss a lost
      // sign.
      EXPECT_EQ(std::bit_cast<uint32_t>(MyPrefs::GetFloat(key)), std::bit_cast<uint32_t>(*f));
    } else if (auto* b = std::get_if<bool>(&value)) {
      EXPECT_EQ(MyPrefs::GetBoolean(key), *b);
    } else {
      EXPECT_EQ(MyPrefs::GetString(key), std::get<std::string>(value));
    }
  }
}

TEST_F(MyPrefsTest, BooleansAreStoredAsTrueAndFalse) {
  MyPrefs::SetBoolean("on", true);
  MyPrefs::SetBoolean("off", false);
  MyPrefs::Flush();
  EXPECT_EQ(store.GetString("on"), "True");
  EXPECT_EQ(store.GetString("off"), "False");
}

TEST_F(MyPrefsTest, StoredBooleansReadBackInAnyLetterCaseAndOtherTextIsKept) {
  struct Case {
    const char* stored;
    std::optional<bool> read;  // nullopt: kept as its text, with an error
  };
  const Case cases[] = {
      {"True", true},     {"true", true},          {"TRUE", true},        {"False", false},
      {"false", false},   {"FALSE", false},        {"yes", std::nullopt}, {"1", std::nullopt},
      {"", std::nullopt}, {"True ", std::nullopt},
  };
  for (const Case& c : cases) {
    LogCapture log;
    // Index and value go straight into the store, as if an earlier run had left them, and Restart
    // makes MyPrefs load them at its next use.
    store.SetString(keys::kKeysInfo.name, "b_b");
    store.SetString("b", c.stored);
    Restart();
    if (c.read) {
      EXPECT_EQ(MyPrefs::GetBoolean("b"), *c.read) << c.stored;
      EXPECT_TRUE(log.lines().empty()) << c.stored;
    } else {
      // The entry has become text, so it is read with GetString; even "True " with its trailing
      // space is kept exactly as stored.
      EXPECT_EQ(MyPrefs::GetString("b"), c.stored);
      // Stops the test before lines()[0] would index an empty list.
      ASSERT_EQ(log.lines().size(), 1u) << c.stored;
      EXPECT_NE(log.lines()[0].find("is not a boolean"), std::string::npos) << log.lines()[0];
    }
  }
}

TEST_F(MyPrefsTest, AnIndexItemNamingTheIndexIsSkippedAndNeverWrittenBack) {
  // The index's own name appears first, last and on both sides of a real item, under several
  // suffixes; a_i must survive in all three.
  for (const char* index : {"KeysInfo_s,a_i", "a_i,KeysInfo_i", "KeysInfo_b,a_i,KeysInfo_s"}) {
    LogCapture log;
    store.SetString(keys::kKeysInfo.name, index);
    store.SetString("a", "7");
    Restart();
    EXPECT_FALSE(MyPrefs::HasKey(keys::kKeysInfo.name)) << index;
    EXPECT_EQ(MyPrefs::GetInt("a"), 7) << index;
    ASSERT_FALSE(log.lines().empty()) << index;
    EXPECT_NE(log.lines()[0].find("it names the index"), std::string::npos) << log.lines()[0];
    // Flush rewrites the index only after a change, so one is made here to get the bad items out
    // of the store.
    MyPrefs::SetInt("b", 1);
    MyPrefs::Flush();
    EXPECT_EQ(store.GetString(keys::kKeysInfo.name), "a_i,b_i") << index;
    Restart();
    EXPECT_EQ(MyPrefs::GetInt("a"), 7) << index;
    // Empties the store for the next index text; the stale cache goes with the next Restart.
    store.DeleteAll();
  }
}

TEST_F(MyPrefsTest, ADeletedKeyLeavesTheIndexAndStaysGoneAfterARestart) {
  MyPrefs::SetString("k", "v");
  MyPrefs::SetInt("j", 2);
  MyPrefs::Flush();
  Restart();
  MyPrefs::DeleteKey("k");
  EXPECT_FALSE(store.HasKey("k"));  // gone from the store at once
  MyPrefs::Flush();
  // The index is rebuilt from the remaining entries. A leftover k_s would make the next run look
  // for a value that is gone.
  EXPECT_EQ(store.GetString(keys::kKeysInfo.name), "j_i");
  Restart();
  EXPECT_FALSE(MyPrefs::HasKey("k"));
  EXPECT_EQ(MyPrefs::GetInt("j"), 2);
}

TEST_F(MyPrefsTest, FlushWithNoChangeOnlyAsksTheStoreToSave) {
  store.SetString(keys::kKeysInfo.name, "a_i");
  store.SetString("a", "3");
  Restart();
  // The two set-up writes above were counted too.
  store.writes = 0;
  // Forces the load, so the Flush below works on a filled table that has merely been read.
  EXPECT_EQ(MyPrefs::GetInt("a"), 3);
  MyPrefs::Flush();
  EXPECT_EQ(store.writes, 0);
  EXPECT_EQ(store.saves, 1);
  EXPECT_EQ(store.GetString(keys::kKeysInfo.name), "a_i");
}

// Once changed, every later Flush rewrites all entries and the index.
TEST_F(MyPrefsTest, EveryFlushAfterAChangeRewritesEverything) {
  MyPrefs::SetInt("a", 1);
  MyPrefs::SetInt("b", 2);
  MyPrefs::Flush();
  store.writes = 0;
  store.SetString("a", "tampered");
  MyPrefs::Flush();
  EXPECT_EQ(store.writes, 1 + 3);  // the line above, then a, b and the index
  EXPECT_EQ(store.GetString("a"), "1");
  // Both Flush calls asked for a save; this counter was not reset along with writes.
  EXPECT_EQ(store.saves, 2);
}

TEST_F(MyPrefsTest, TheTableLoadsAtItsFirstUseNotAtAttach) {
  // SetUp has already attached the store, so a table loaded at that moment would have missed this
  // entry.
  store.SetString(keys::kKeysInfo.name, "late_s");
  store.SetString("late", "seen");
  EXPECT_EQ(MyPrefs::GetString("late"), "seen");
}

TEST_F(MyPrefsTest, AGetterOfTheWrongTypeFailsToTheCaller) {
  MyPrefs::SetString("s", "5");
  MyPrefs::SetInt("i", 5);
  MyPrefs::SetFloat("f", 1.5f);
  MyPrefs::SetBoolean("b", true);
  EXPECT_THROW(MyPrefs::GetInt("s"), InvalidCastError);
  // A default covers a missing key, not one of another type.
  EXPECT_THROW(MyPrefs::GetInt("s", 3), InvalidCastError);
  EXPECT_THROW(MyPrefs::GetFloat("i"), InvalidCastError);
  EXPECT_THROW(MyPrefs::GetBoolean("f", false), InvalidCastError);
  EXPECT_THROW(MyPrefs::GetValue<int32_t>("b"), InvalidCastError);
  try {
    MyPrefs::GetFloat("s");
    FAIL();
  } catch (const InvalidCastError& e) {
    // The message names the key, the type it holds and the type asked for.
    EXPECT_STREQ(e.what(), "MyPrefs: \"s\" holds a string, not a float");
  }
  // The text form is there for every type.
  EXPECT_EQ(MyPrefs::GetString("i"), "5");
  // The key exists, so its text wins over the default "x".
  EXPECT_EQ(MyPrefs::GetString("f", "x"), "1.5");
  EXPECT_EQ(MyPrefs::GetString("b"), "True");
  EXPECT_EQ(MyPrefs::GetString("s"), "5");
}

TEST_F(MyPrefsTest, OtherValuesAreKeptAsTheirTextForm) {
  MyPrefs::SetValue("d", 2.25);  // a double is not one of the stored types
  // 2 to the power 40 does not fit a 32-bit integer, so it is kept as the text 1099511627776.
  MyPrefs::SetValue("big", int64_t{1} << 40);
  MyPrefs::SetValue("lit", "plain");
  EXPECT_EQ(MyPrefs::GetString("d"), "2.25");
  EXPECT_THROW(MyPrefs::GetFloat("d"), InvalidCastError);
  MyPrefs::Flush();
  // Items come in key order, not in the order they were set: d was set first but follows big.
  EXPECT_EQ(store.GetString(keys::kKeysInfo.name), "big_s,d_s,lit_s");
  EXPECT_EQ(store.GetString("big"), "1099511627776");
}

TEST_F(MyPrefsTest, GetValueWithADefaultAddsLikeTheTypedGetters) {
  EXPECT_EQ(MyPrefs::GetValue<float>("f", 0.5f), 0.5f);
  EXPECT_EQ(MyPrefs::GetValue<std::string>("s", std::string("d")), "d");
  EXPECT_TRUE(MyPrefs::GetValue<bool>("b", true));
  // These reads pass no default, so they succeed only if the calls above added the entries.
  EXPECT_EQ(MyPrefs::GetFloat("f"), 0.5f);
  EXPECT_EQ(MyPrefs::GetString("s"), "d");
  EXPECT_TRUE(MyPrefs::GetBoolean("b"));
}

TEST_F(MyPrefsTest, BadIndexItemsAreReportedAndUnreadableValuesKeptAsText) {
  LogCapture log;
  // Of the six items, one between two commas is empty, and just ok_s can be loaded as indexed.
  store.SetString(keys::kKeysInfo.name, "n_i,x_q,a,,f_f,ok_s");
  store.SetString("n", "12x");
  store.SetString("f", "fast");
  store.SetString("ok", "fine");
  Restart();
  // The first read loads the table, and that is when the log lines appear.
  EXPECT_EQ(MyPrefs::GetString("ok"), "fine");
  EXPECT_EQ(MyPrefs::GetString("n"), "12x");  // kept, as text
  EXPECT_EQ(MyPrefs::GetString("f"), "fast");
  EXPECT_FALSE(MyPrefs::HasKey("x"));
  EXPECT_FALSE(MyPrefs::HasKey("a"));
  // n_i, x_q, a, the empty item and f_f report one line each; ok_s reports none.
  ASSERT_EQ(log.lines().size(), 5u);
  EXPECT_EQ(log.lines()[0],
            "error: MyPrefs: KeysInfo item \"n_i\": stored text \"12x\" is not a 32-bit integer; "
            "kept as text");
  EXPECT_EQ(log.lines()[1],
            "warning: MyPrefs: skipped index item \"x_q\" of KeysInfo: unknown suffix");
  EXPECT_EQ(log.lines()[2], "warning: MyPrefs: skipped index item \"a\" of KeysInfo: too short");
  // A change to another key still writes the unreadable one back unchanged.
  MyPrefs::SetInt("other", 1);
  MyPrefs::Flush();
  EXPECT_EQ(store.GetString("n"), "12x");
  // Values that could not be parsed now carry the suffix s, so a later run loads them as text
  // without an error. The skipped items are dropped from the index.
  EXPECT_EQ(store.GetString(keys::kKeysInfo.name), "f_s,n_s,ok_s,other_i");
}

TEST_F(MyPrefsTest, KeysThatCouldNotBeReadBackAreRefused) {
  // The comma separates index items, so this key would be split in two when loaded.
  EXPECT_THROW(MyPrefs::SetInt("a,b", 1), std::invalid_argument);
  // A value under this name would collide with the index itself.
  EXPECT_THROW(MyPrefs::SetString(keys::kKeysInfo.name, "x"), std::invalid_argument);
  // With a default the getter adds the key, so it applies the same check as the setters.
  EXPECT_THROW(MyPrefs::GetString("a,b", "d"), std::invalid_argument);
  EXPECT_FALSE(MyPrefs::HasKey("a,b"));
  MyPrefs::Flush();
  EXPECT_FALSE(store.HasKey(keys::kKeysInfo.name));
}

TEST_F(MyPrefsTest, DeleteAllWarnsAndWipesTheWholeStore) {
  LogCapture log;
  // Written directly to the store and unknown to MyPrefs, to show that DeleteAll reaches beyond
  // its own entries.
  store.SetString(keys::ClearStage(1).name, std::string(keys::kClearValue));
  MyPrefs::SetInt("a", 1);
  MyPrefs::Flush();
  MyPrefs::DeleteAll();
  EXPECT_TRUE(store.values().empty());
  EXPECT_FALSE(MyPrefs::HasKey("a"));
  ASSERT_EQ(log.lines().size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(log.lines()[0].rfind("warning: ", 0), 0u);
  Restart();
  EXPECT_FALSE(MyPrefs::HasKey("a"));
}

TEST_F(MyPrefsTest, ShowTableFormsOneLinePerEntry) {
  MyPrefs::SetInt("a", 5);
  MyPrefs::SetBoolean("b", true);
  MyPrefs::SetFloat("c", 0.1f);
  // Lines are joined by newlines with none at the end, and 0.1f shows its short form rather than
  // the digits of its exact value.
  EXPECT_EQ(MyPrefs::ShowTable(), "a -> 5\nb -> True\nc -> 0.1");
  MyPrefs::Flush();
  EXPECT_EQ(store.GetString(keys::kKeysInfo.name), "a_i,b_b,c_f");
}

// Uses plain TEST because MyPrefsTest would attach a store; the explicit null also makes the
// result independent of tests that ran before.
TEST(MyPrefsAttach, UseWithoutAStoreIsAnError) {
  MyPrefs::Attach(nullptr);
  EXPECT_THROW(MyPrefs::HasKey("a"), std::logic_error);
}

}  // namespace
}  // namespace qm
