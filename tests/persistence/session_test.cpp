/*
 * Checks a store of typed values that lives in memory and is reached through static functions.
 * SetInt and GetInt add and subtract a constant, so an integer is held in disguise, while the
 * generic Set and Get work on the held form. A getter given a default stores it when the key is
 * missing; without one it leaves the store unchanged. A key holding another type makes the getter
 * throw.
 */
#include "persistence/session.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace qm {
namespace {

// The store is shared by the whole process, so it is emptied on both sides of each test; otherwise
// keys such as "n" would leak from one test to the next.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override { Session::AllDelete(); }
  void TearDown() override { Session::AllDelete(); }
};

TEST_F(SessionTest, AMissingTextIsNoTextAndAddsNothing) {
  EXPECT_EQ(Session::GetString("プレイステージ"), std::nullopt);
  EXPECT_FALSE(Session::HasKey("プレイステージ"));
  EXPECT_EQ(Session::Get<std::string>("武器購入"), "");
  EXPECT_FALSE(Session::HasKey("武器購入"));
}

TEST_F(SessionTest, GetIntWithADefaultStoresIt) {
  EXPECT_EQ(Session::GetInt("n", 5), 5);
  EXPECT_EQ(Session::GetInt("n"), 5);
  EXPECT_EQ(Session::GetInt("n", 9), 5);  // present: the default is not used
}

// Whatever the disguised form wraps to, the plain number comes back and is never what is held.
TEST_F(SessionTest, IntegersComeBackExactlyAndAreNeverHeldPlain) {
  // The last value is held as 0, the case where the sum wraps exactly. The sums are done in
  // uint32_t because signed overflow is undefined.
  for (int32_t v :
       {0, 1, -1, 5, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(),
        static_cast<int32_t>(0u - Session::kDisguise)}) {
    Session::SetInt("n", v);
    EXPECT_EQ(Session::GetInt("n"), v);
    EXPECT_NE(Session::Get<int32_t>("n"), v) << v;
    EXPECT_EQ(static_cast<uint32_t>(Session::Get<int32_t>("n")),
              static_cast<uint32_t>(v) + Session::kDisguise);
  }
}

TEST_F(SessionTest, IntegersMustUseTheSamePairOfOperations) {
  // Set skips the addition but GetInt still subtracts, so a raw 0 reads back as 0 - kDisguise.
  Session::Set<int32_t>("raw", 0);
  EXPECT_EQ(static_cast<uint32_t>(Session::GetInt("raw")), 0u - Session::kDisguise);
}

TEST_F(SessionTest, FloatsAreStoredOnlyWhenADefaultIsGiven) {
  EXPECT_EQ(Session::GetFloat("f"), 0.0f);
  EXPECT_FALSE(Session::HasKey("f"));
  EXPECT_EQ(Session::GetFloat("f", 1.5f), 1.5f);
  EXPECT_EQ(Session::GetFloat("f"), 1.5f);
  EXPECT_EQ(Session::GetString("s", "d"), "d");
  EXPECT_EQ(Session::GetString("s"), "d");
  EXPECT_TRUE(Session::GetBoolean("b", true));
  // The first call stored true, so this default of false has no effect.
  EXPECT_TRUE(Session::GetBoolean("b", false));
}

TEST_F(SessionTest, AfterAllDeleteEveryGetterGivesItsZeroValue) {
  Session::SetInt("i", 4);
  Session::SetFloat("f", 2.0f);
  Session::SetString("s", "x");
  Session::SetBoolean("b", true);
  Session::AllDelete();
  EXPECT_EQ(Session::GetInt("i"), 0);
  EXPECT_EQ(Session::GetFloat("f"), 0.0f);
  EXPECT_EQ(Session::GetString("s"), std::nullopt);
  EXPECT_FALSE(Session::GetBoolean("b"));
  EXPECT_EQ(Session::Get<int32_t>("i"), 0);
}

TEST_F(SessionTest, AGetterOfTheWrongTypeFailsToTheCaller) {
  Session::SetString("s", "1");
  Session::SetInt("i", 1);
  Session::SetBoolean("b", true);
  EXPECT_THROW(Session::GetInt("s"), InvalidCastError);
  // A default covers only a missing key; it does not hide a wrong type.
  EXPECT_THROW(Session::GetInt("s", 2), InvalidCastError);
  EXPECT_THROW(Session::GetFloat("i"), InvalidCastError);
  EXPECT_THROW(Session::GetString("b"), InvalidCastError);
  EXPECT_THROW(Session::Get<bool>("s"), InvalidCastError);
  try {
    Session::GetBoolean("i");
    FAIL();
  } catch (const InvalidCastError& e) {
    EXPECT_STREQ(e.what(), "Session: \"i\" holds a int, not a bool");
  }
}

TEST_F(SessionTest, SetReplacesAValueOfAnyTypeAndDeleteIgnoresMissingKeys) {
  Session::SetString("k", "v");
  Session::SetFloat("k", 0.25f);
  EXPECT_EQ(Session::GetFloat("k"), 0.25f);
  Session::Delete("k");
  Session::Delete("k");
  EXPECT_FALSE(Session::HasKey("k"));
}

TEST_F(SessionTest, ShowTableWritesOneMessageInItsFormat) {
  EXPECT_EQ(Session::ShowTable(), "ShowTable Session\n");
  Session::SetString("a", "x");
  Session::SetBoolean("b", true);
  Session::SetFloat("c", 1.5f);
  // Goes through Set so that the table shows 7; SetInt would make it show the disguised number.
  Session::Set<int32_t>("d", 7);
  EXPECT_EQ(Session::ShowTable(), "ShowTable Session\n\na -> x\nb -> True\nc -> 1.5\nd -> 7");
}

}  // namespace
}  // namespace qm
