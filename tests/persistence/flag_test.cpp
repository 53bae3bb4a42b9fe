/*
 * Checks Flag<E>, which packs on/off states into a signed 32-bit word, using a member's numeric
 * value as its bit position. The FlagNames specialisations give Abc and Wide the names that show
 * up in log lines; Signed hands its names to the constructor, and Plain goes without. The tests
 * build a Flag from the enumeration's maximum, change bits, then compare the word, the list from
 * GetFlags() and the lines a LogCapture gathered.
 */
#include "persistence/flag.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/debug.h"
#include "tests/support/log_capture.h"

namespace qm {

enum class Abc { A, B, C, MAX };
// Top and Big sit on either side of the word's edge: 31 is the last value with a bit, 32 the first
// without one.
enum class Wide : int { Zero = 0, Top = 31, Big = 32, MAX = 33 };
enum class Plain { P0, P1, P2, PMAX };
enum class Signed : int { Low = -1, One = 1, MAX = 2 };

template <>
struct FlagNames<Abc> {
  static constexpr std::string_view type_name = "Abc";
  static constexpr FlagMember<Abc> members[] = {
      {Abc::C, "C"}, {Abc::A, "A"}, {Abc::MAX, "MAX"}, {Abc::B, "B"}};  // any order
};
template <>
struct FlagNames<Wide> {
  static constexpr std::string_view type_name = "Wide";
  static constexpr FlagMember<Wide> members[] = {
      {Wide::Zero, "Zero"}, {Wide::Top, "Top"}, {Wide::Big, "Big"}, {Wide::MAX, "MAX"}};
};

namespace {

using test::LogCapture;

TEST(Flag, StartsAllOffWithOneElementPerMemberBelowTheMaximum) {
  Flag<Abc> f(Abc::MAX);
  EXPECT_EQ(f.Value(), 0);
  EXPECT_EQ(f.GetFlags(), (std::vector<bool>{false, false, false}));
}

TEST(Flag, OnFlagSetsTheMembersBit) {
  Flag<Abc> f(Abc::MAX);
  f.OnFlag(Abc::B);
  EXPECT_EQ(f.Value(), 2);
  EXPECT_TRUE(f.GetFlag(Abc::B));
  EXPECT_FALSE(f.GetFlag(Abc::A));
  EXPECT_EQ(f.GetFlags(), (std::vector<bool>{false, true, false}));
}

TEST(Flag, SetAllLeavesTheMaximumOutAndOffFlagClearsOne) {
  LogCapture log(/*verbose=*/true);
  Flag<Abc> f(Abc::MAX);
  f.SetFlag(true);
  // A, B and C give 1 + 2 + 4 = 7; MAX would have added bit 3, making 15.
  EXPECT_EQ(f.Value(), 7);
  EXPECT_FALSE(f.GetFlag(Abc::MAX));
  f.ShowAllFlag();
  // Lines come in order of value, although the FlagNames<Abc> table starts with C.
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"log: Abc.A: True", "log: Abc.B: True", "log: Abc.C: True"}));
  f.OffFlag(Abc::C);
  EXPECT_EQ(f.Value(), 3);
  f.SetFlag(Abc::A, false);
  EXPECT_EQ(f.Value(), 2);
  f.SetFlag(false);
  EXPECT_EQ(f.Value(), 0);
}

TEST(Flag, AMemberOutsideTheWordIsRefusedAndReadsFalse) {
  LogCapture log(/*verbose=*/true);
  Flag<Wide> f(Wide::MAX);
  f.OnFlag(Wide::Big);
  EXPECT_EQ(f.Value(), 0);
  f.OnFlag(Wide::Zero);  // bit 0 is also the low five bits of 32
  EXPECT_EQ(f.Value(), 1);
  // A shift that used only the low five bits of 32 would land on bit 0, which is on here, and
  // wrongly answer true.
  EXPECT_FALSE(f.GetFlag(Wide::Big));
  f.OffFlag(Wide::Big);
  EXPECT_EQ(f.Value(), 1);
  f.SetFlag(Wide::Big, false);  // silently dropped
  EXPECT_EQ(f.Value(), 1);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"warning: Not able to turn ON the Big",
                                                   "warning: Not able to turn OFF the Big"}));
  // ErrorCheck answers true for a member that has no bit, so true means refused.
  EXPECT_TRUE(Flag<Wide>::ErrorCheck(Wide::Big));
  EXPECT_FALSE(Flag<Wide>::ErrorCheck(Wide::Top));
}

TEST(Flag, Bit31MakesTheWordNegative) {
  Flag<Wide> f(Wide::MAX);
  f.OnFlag(Wide::Top);
  // With bit 31 alone set, a two's complement int32_t holds its minimum.
  EXPECT_EQ(f.Value(), std::numeric_limits<int32_t>::min());
  EXPECT_TRUE(f.GetFlag(Wide::Top));
  f.OffFlag(Wide::Top);
  EXPECT_EQ(f.Value(), 0);
}

// Setting all covers every known member below the maximum, refused ones included (silently).
TEST(Flag, SetAllOverAWideEnumerationSetsOnlyTheUsableBits) {
  LogCapture log(/*verbose=*/true);
  Flag<Wide> f(Wide::MAX);
  f.SetFlag(true);
  // Bits 31 and 0 together, compared as unsigned so that the sign does not obscure the pattern.
  EXPECT_EQ(static_cast<uint32_t>(f.Value()), 0x80000001u);
  EXPECT_TRUE(log.lines().empty());
  const std::vector<bool> all = f.GetFlags();
  // The length is MAX's value, 33, but known members fill the list from the front, so Top is at
  // index 1 and not 31. Index 32 lies past the four known members and stays false.
  ASSERT_EQ(all.size(), 33u);
  EXPECT_TRUE(all[0]);   // Zero
  EXPECT_TRUE(all[1]);   // Top
  EXPECT_FALSE(all[2]);  // Big
  EXPECT_FALSE(all[3]);  // MAX
  EXPECT_FALSE(all[32]);
}

TEST(Flag, NegativeMembersAreOutOfRange) {
  LogCapture log(/*verbose=*/true);
  Flag<Signed> f(Signed::MAX, "Signed", {{Signed::Low, "Low"}, {Signed::One, "One"}});
  f.OnFlag(Signed::Low);
  EXPECT_EQ(f.Value(), 0);
  EXPECT_FALSE(f.GetFlag(Signed::Low));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"warning: Not able to turn ON the Low"}));
}

TEST(Flag, WithoutNamesMembersAreTheirDecimalValues) {
  LogCapture log(/*verbose=*/true);
  Flag<Plain> f(Plain::PMAX);
  f.OnFlag(Plain::P1);
  f.ShowFlag(Plain::P1);
  f.OnFlag(static_cast<Plain>(40));
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[0], "log: qm::Plain.1: True");
  EXPECT_EQ(log.lines()[1], "warning: Not able to turn ON the 40");
  f.SetFlag(true);
  EXPECT_EQ(f.Value(), 7);
  EXPECT_EQ(f.GetFlags().size(), 3u);
}

TEST(Flag, AValueWithNoMemberIsNamedByItsNumber) {
  LogCapture log(/*verbose=*/true);
  Flag<Abc> f(Abc::MAX);
  // Bit 9 exists in the word though Abc has no such member, so the read gives False without a
  // warning.
  f.ShowFlag(static_cast<Abc>(9));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"log: Abc.9: False"}));
}

}  // namespace
}  // namespace qm
