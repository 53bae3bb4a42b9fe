/*
 * Checks the static helpers of PublicMethod, MyExtention and CSObjectExtension, which turn text,
 * numbers, colours, angles and bytes into one another. Most tests are a table of inputs and
 * expected results walked by one loop, with a message that identifies the failing row, so a new
 * case is usually one more row. Helpers that depend on time or chance take it as an argument, and
 * the tests pass fixed time points and seeded generators so that runs repeat. The settings readers
 * share one XML document, parsed anew for each test by a fixture. Where bad input should be
 * reported, a LogCapture made before the call collects the lines.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <numbers>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/debug.h"
#include "persistence/cs_object_extension.h"
#include "persistence/my_extention.h"
#include "persistence/public_method.h"
#include "tests/support/log_capture.h"

namespace qm {
namespace {

using test::LogCapture;

using Bytes = std::vector<std::uint8_t>;

// --- StringBuild ---------------------------------------------------------------------------

enum class Sample { kZero, kOne, kTwo };

TEST(StringBuild, ConcatenatesTextsAndNumbersWithoutSeparators) {
  EXPECT_EQ(PublicMethod::StringBuild("a", 1, "b"), "a1b");
  // A char is appended as a character, so 'z' does not become 122.
  EXPECT_EQ(PublicMethod::StringBuild(std::string("x"), std::string_view("y"), 'z', -42), "xyz-42");
  // The largest unsigned 64-bit value: a conversion through a signed type would print -1.
  EXPECT_EQ(PublicMethod::StringBuild(18446744073709551615ull), "18446744073709551615");
  EXPECT_EQ(PublicMethod::StringBuild(true, "/", false), "true/false");
  // An enumerator is written as its number, here 2 for the third one counted from zero.
  EXPECT_EQ(PublicMethod::StringBuild(Sample::kTwo), "2");
  EXPECT_EQ(PublicMethod::StringBuild(), "");
}

TEST(StringBuild, FormatsFloatingPointLikeAPersonWould) {
  EXPECT_EQ(PublicMethod::StringBuild(1.5), "1.5");
  EXPECT_EQ(PublicMethod::StringBuild(2.0), "2");
  // A float has to be formatted as a float. Widened to double first, 0.1f would show the digits of
  // 0.100000001. ServerExamination::StringBuild differs: it gives "2.500000" for 2.5f.
  EXPECT_EQ(PublicMethod::StringBuild(0.1f), "0.1");
  EXPECT_EQ(PublicMethod::StringBuild(-0.25f, "s"), "-0.25s");
}

TEST(StringBuild, MissingValuesAddNothing) {
  const char* null_text = nullptr;
  std::optional<int> none;
  std::optional<std::string> some = "v";
  // Four kinds of nothing are mixed here: a null char pointer, nullopt, an empty optional and
  // nullptr. The null pointer matters most, as building a string from it would be undefined
  // behaviour.
  EXPECT_EQ(PublicMethod::StringBuild("a", null_text, std::nullopt, none, nullptr, "b"), "ab");
  EXPECT_EQ(PublicMethod::StringBuild("k=", some, std::optional<double>(2.5)), "k=v2.5");
}

// --- UnitConvert ---------------------------------------------------------------------------

struct UnitCase {
  // A double, because the table goes past the 64-bit integers: 1e20 is above their unsigned
  // maximum of about 1.8e19.
  double value;
  std::string expected;
};

TEST(UnitConvert, FormatsWithMyriadUnits) {
  // The unit follows from the value before rounding and is not chosen again afterwards: 1e8 - 1 is
  // 9999.9999 万, which rounds to 10,000.0 万, and 9999.5 stays below 万 and becomes a plain 10,000.
  // 22500 is 2.25 万, and rounding half to even would give 2.2. Negative values get no unit, -0.2
  // loses its sign, and NaN or anything from 1e24 up gives empty text.
  const UnitCase cases[] = {
      {1e4, "1.0 万"},
      {1e8 - 1, "10,000.0 万"},  // rounds up but keeps the smaller unit
      {1e8, "1.0 億"},
      {2.5e8, "2.5 億"},
      {123456, "12.3 万"},
      {22500, "2.3 万"},  // an exact half rounds away from zero
      {123456789012, "1,234.6 億"},
      {1e12, "1.0 兆"},
      {1e16, "1.0 京"},
      {1e20, "1.0 垓"},
      {9999, "9,999"},
      {9999.5, "10,000"},
      {1234, "1,234"},
      {999, "999"},
      {0, "0"},
      {-0.2, "0"},
      {-12345, "-12,345"},
      {1e24, ""},
      {5e30, ""},
      {std::nan(""), ""},
  };
  for (const UnitCase& c : cases) {
    EXPECT_EQ(PublicMethod::UnitConvert(c.value), c.expected) << "value " << c.value;
  }
}

// --- GetCode -------------------------------------------------------------------------------

struct CodeCase {
  const char* name;
  Bytes bytes;
  // Empty when no encoding can be named: binary bytes, a broken escape or a tie.
  std::optional<TextEncoding> expected;
};

TEST(GetCode, GuessesTheEncoding) {
  using enum TextEncoding;
  // A zero byte followed by an ASCII byte means UTF-16, even if binary bytes come later; a zero at
  // the end or before a high byte means binary. ISO-2022-JP needs one complete escape sequence.
  // The other Japanese encodings compete by how many bytes fit them: C1 A1 is a valid EUC-JP pair
  // and also has the shape of a two-byte UTF-8 character, so neither wins.
  const CodeCase cases[] = {
      {"empty", {}, Ascii},
      {"abc", {'a', 'b', 'c'}, Ascii},
      {"bell is still text", {0x07, 'a'}, Ascii},
      {"0x00 0x41", {0x00, 0x41}, Utf16Le},
      {"UTF-16 wins before later binary bytes", {'A', 0x00, 'B', 0x00, 0xFF}, Utf16Le},
      {"single 0x80", {0x80}, std::nullopt},
      {"trailing 0x00", {'A', 0x00}, std::nullopt},
      {"0x00 before a high byte", {0x00, 0x80}, std::nullopt},
      {"0x06", {0x06, 'a'}, std::nullopt},
      {"0x7F", {'a', 0x7F}, std::nullopt},
      {"0xFF", {0xFF}, std::nullopt},
      {"Shift_JIS 日本語", {0x93, 0xFA, 0x96, 0x7B, 0x8C, 0xEA}, ShiftJis},
      {"EUC-JP 日本語", {0xC6, 0xFC, 0xCB, 0xDC, 0xB8, 0xEC}, EucJp},
      {"EUC-JP three-byte", {0x8F, 0xB0, 0xA1}, EucJp},
      {"UTF-8 日本語", {0xE6, 0x97, 0xA5, 0xE6, 0x9C, 0xAC, 0xE8, 0xAA, 0x9E}, Utf8},
      {"ISO-2022-JP 日本語",
       {0x1B, 0x24, 0x42, 0x46, 0x7C, 0x4B, 0x5C, 0x38, 0x6C, 0x1B, 0x28, 0x42},
       Iso2022Jp},
      {"ISO-2022-JP ESC ( J", {'a', 0x1B, 0x28, 0x4A, 'b'}, Iso2022Jp},
      {"ISO-2022-JP ESC $ ( D", {0x1B, 0x24, 0x28, 0x44, 0x30, 0x21}, Iso2022Jp},
      {"ISO-2022-JP ESC & @ ESC $ B", {0x1B, 0x26, 0x40, 0x1B, 0x24, 0x42, 0x30, 0x21}, Iso2022Jp},
      {"escape cut short", {0x1B, 0x24}, std::nullopt},
      {"long escape cut short", {0x1B, 0x26, 0x40, 0x1B, 0x24}, std::nullopt},
      {"unknown escape", {0x1B, 'A'}, std::nullopt},
      {"EUC-JP and UTF-8 tie", {0xC1, 0xA1}, std::nullopt},
  };
  for (const CodeCase& c : cases) {
    EXPECT_EQ(PublicMethod::GetCode(c.bytes), c.expected) << c.name;
  }
}

// --- Stopwatch -----------------------------------------------------------------------------

TEST(Timer, StopReportsCallerPositionAndSeconds) {
  // Time points made by hand replace waiting: 1500 ms after the start must read exactly 1.5.
  auto t0 = PublicMethod::Clock::time_point{} + std::chrono::hours(5);
  // The start is kept inside PublicMethod and TimerStop does not take it as an argument, so
  // TimerStart has to come first.
  PublicMethod::TimerStart(t0);
  // Captured once and passed on, so the expected text can use the same line number as the call.
  auto here = std::source_location::current();
  std::string text = PublicMethod::TimerStop(t0 + std::chrono::milliseconds(1500), here);
  EXPECT_EQ(text,
            PublicMethod::StringBuild(here.file_name(), "->(", here.line(), ") TimerStop--> :1.5"));
}

TEST(Timer, DefaultPositionIsTheCallersFile) {
  auto t0 = PublicMethod::Clock::time_point{} + std::chrono::hours(1);
  PublicMethod::TimerStart(t0);
  // With no position given, the default argument is evaluated at the call, so it names this file.
  // Only the end of the path is compared, since the part before it depends on how the build names
  // its sources, and the line number is left out so that edits above do not matter.
  std::string text = PublicMethod::TimerStop(t0 + std::chrono::milliseconds(250));
  EXPECT_NE(text.find("common_helpers_test.cpp->("), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with(" TimerStop--> :0.25")) << text;
}

// --- Choose --------------------------------------------------------------------------------

struct ChooseCase {
  // Relative weights; they need not add up to 1.
  std::vector<float> probs;
  // The random draw from 0 to 1, scaled by the sum of the weights.
  float uniform;
  // An index into `probs`, or -1 when there are no weights.
  int expected;
};

TEST(Choose, WalksTheWeights) {
  // With weights 1, 2, 1 the sum is 4. A draw of 0.24 is point 0.96, below the first weight, so
  // index 0. A draw of 0.25 is point 1.0, which is not below 1, so the walk goes on to index 1. At
  // 0.75 the point is 3, and after taking off 1 the remaining 2 is not below 2, so index 2. The
  // strict comparison is also what keeps a zero weight from being picked at draw 0.
  const ChooseCase cases[] = {
      {{1, 2, 1}, 0.0f, 0},  {{1, 2, 1}, 0.24f, 0}, {{1, 2, 1}, 0.25f, 1}, {{1, 2, 1}, 0.74f, 1},
      {{1, 2, 1}, 0.75f, 2}, {{1, 2, 1}, 0.99f, 2}, {{1, 2, 1}, 1.0f, 2},  // nothing picked: last
      {{0, 1}, 0.0f, 1},  // a zero weight is never picked
      {{0, 0}, 0.5f, 1},     {{5}, 0.3f, 0},        {{}, 0.5f, -1},
  };
  for (const ChooseCase& c : cases) {
    EXPECT_EQ(PublicMethod::Choose(c.probs, c.uniform), c.expected)
        << "u=" << c.uniform << " n=" << c.probs.size();
  }
}

TEST(Choose, RandomOverloadFollowsTheWeights) {
  std::mt19937 rng(7);
  const std::vector<float> probs = {1, 0, 3};
  int counts[3] = {0, 0, 0};
  // The result is used as an index at once, which is fine only because `probs` is not empty and -1
  // cannot come back.
  for (int i = 0; i < 8000; ++i) ++counts[PublicMethod::Choose(probs, rng)];
  EXPECT_EQ(counts[1], 0);
  // Weight 1 of 4 should take about 2000 of the 8000 draws. The standard deviation is about 39, so
  // a margin of 300 leaves room for a different random sequence.
  EXPECT_GT(counts[0], 1700);
  EXPECT_LT(counts[0], 2300);
  EXPECT_EQ(counts[0] + counts[2], 8000);
}

// --- Small maths and text helpers ----------------------------------------------------------

TEST(Angles, ConvertBetweenDegreesAndRadians) {
  EXPECT_FLOAT_EQ(PublicMethod::DegToRad(180), std::numbers::pi_v<float>);
  EXPECT_FLOAT_EQ(PublicMethod::DegToRad(-90), -std::numbers::pi_v<float> / 2);
  EXPECT_FLOAT_EQ(PublicMethod::RadToDeg(std::numbers::pi_v<float> / 2), 90);
  EXPECT_FLOAT_EQ(PublicMethod::RadToDeg(PublicMethod::DegToRad(37)), 37);
}

TEST(Comparison, IsStrictlyLess) {
  EXPECT_TRUE(PublicMethod::Comparison(1, 2));
  EXPECT_FALSE(PublicMethod::Comparison(2, 1));
  EXPECT_FALSE(PublicMethod::Comparison(2.0, 2.0));
}

TEST(InitialsUpper, UppercasesTheFirstAndDropsItsOtherOccurrences) {
  // The letters dropped are those equal to the first one as it was before uppercasing. In "aAa"
  // the last a goes and the A stays, giving "AA"; in "hash" the second h goes. A first character
  // outside ASCII keeps its case, but its repeats are still removed whole.
  const std::pair<std::string, std::string> cases[] = {
      {"banana", "Banana"}, {"hash", "Has"}, {"Abc", "Abc"}, {"aAa", "AA"},
      {"1ab1", "1ab"},      {"", ""},        {"äbä", "äb"},  // whole UTF-8 characters
  };
  for (const auto& [in, expected] : cases) {
    EXPECT_EQ(PublicMethod::InitialsUpper(in), expected) << in;
  }
}

TEST(MyEscapeURL, EscapesAllButUnreservedCharacters) {
  // Escaping works on the UTF-8 bytes with uppercase hex digits, so 日 becomes three escapes. A
  // space is %20, not a plus sign. The percent sign is escaped too, so escaping a text twice
  // changes it again.
  const std::pair<std::string, std::string> cases[] = {
      {"a b", "a%20b"},   {"AZaz09-_.~", "AZaz09-_.~"}, {"a+b&c=d/e?", "a%2Bb%26c%3Dd%2Fe%3F"},
      {"100%", "100%25"}, {"日", "%E6%97%A5"},          {"", ""},
  };
  for (const auto& [in, expected] : cases) EXPECT_EQ(PublicMethod::MyEscapeURL(in), expected) << in;
}

// --- RandomSort ----------------------------------------------------------------------------

TEST(RandomSort, KeepsTheElementsAndLetsEveryPositionMove) {
  std::mt19937 rng(12345);
  std::set<int> seen_last;
  std::set<int> seen_first;
  for (int trial = 0; trial < 200; ++trial) {
    // Each trial starts from the same order, so what is seen at the ends comes from that trial's
    // three swaps alone.
    std::vector<int> list = {0, 1, 2, 3};
    PublicMethod::RandomSort(std::span<int>(list), 3, rng);
    std::vector<int> sorted = list;
    std::sort(sorted.begin(), sorted.end());
    // Swaps may only reorder: a lost or doubled element would show in the sorted copy.
    ASSERT_EQ(sorted, (std::vector<int>{0, 1, 2, 3}));
    seen_last.insert(list.back());
    seen_first.insert(list.front());
  }
  // Over the 200 trials each of the four values must have been both last and first, so no position
  // is left out of the swaps.
  EXPECT_EQ(seen_last.size(), 4u);
  EXPECT_EQ(seen_first.size(), 4u);
}

TEST(RandomSort, ZeroSwapsAndTinyListsChangeNothing) {
  std::mt19937 rng(1);
  std::vector<int> list = {4, 5, 6};
  PublicMethod::RandomSort(std::span<int>(list), 0, rng);
  EXPECT_EQ(list, (std::vector<int>{4, 5, 6}));
  std::vector<int> one = {9};
  // Ten swaps are asked of a list that has nothing to swap; this and the empty list must come
  // through without an index out of range.
  PublicMethod::RandomSort(std::span<int>(one), 10, rng);
  EXPECT_EQ(one, std::vector<int>{9});
  std::vector<int> none;
  PublicMethod::RandomSort(std::span<int>(none), 10, rng);
  EXPECT_TRUE(none.empty());
}

// --- Settings documents --------------------------------------------------------------------

TEST(XMLReplace, RemovesLineFeedsSpacesIdeographicSpacesAndTabs) {
  // U+3000 and U+3001 differ only in the last of their three UTF-8 bytes, so the removal has to
  // match the whole sequence. Removing byte by byte would damage the neighbour.
  const std::pair<std::string, std::string> cases[] = {
      {" 1, 2\t", "1,2"}, {"a\nb", "ab"},
      {"a\u3000b", "ab"}, {"\u3001\u3000", "\u3001"},  // a neighbour of U+3000 survives
      {"x\ry", "x\ry"},                                // only line feeds are line breaks here
      {"", ""},
  };
  for (const auto& [in, expected] : cases) EXPECT_EQ(MyExtention::XMLReplace(in), expected) << in;
}

// GoogleTest builds a new fixture object for each test, so no test sees a document changed by
// another.
class SettingsDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* xml =
        "<settings>\n"
        "  <ad><enable> 1, 2\t</enable></ad>\n"
        "  <group><name>first</name></group>\n"
        "  <group><name>second</name><value>7</value></group>\n"
        "  <nums>12x</nums>\n"
        "  <f> 1.5 </f>\n"
        "  <d>-2.25</d>\n"
        "  <vals>1.5, x,3</vals>\n"
        "  <mixed>a<b>b</b>c<!-- note --></mixed>\n"
        "  <cdata><![CDATA[ 4 ]]></cdata>\n"
        "  <wide>\u30003\u3000</wide>\n"
        "  <empty></empty>\n"
        "</settings>\n";
    // A fatal failure in SetUp skips the test body, so no reader runs on a document that did not
    // parse.
    ASSERT_EQ(doc.Parse(xml), tinyxml2::XML_SUCCESS);
  }
  tinyxml2::XMLDocument doc;
};

TEST_F(SettingsDocument, StringParseReadsTheFirstSelectedNode) {
  // The text comes back cleaned as by XMLReplace: " 1, 2\t" gives "1,2". A leading slash in the
  // path makes no difference.
  EXPECT_EQ(MyExtention::StringParse(doc, "settings/ad/enable"), "1,2");
  EXPECT_EQ(MyExtention::StringParse(doc, "/settings/ad/enable"), "1,2");
  EXPECT_EQ(MyExtention::StringParse(doc, "settings/group/name"), "first");
  // The first group has no value; the search goes on in document order.
  EXPECT_EQ(MyExtention::StringParse(doc, "settings/group/value"), "7");
  // The text of child elements is joined in order and the comment is left out.
  EXPECT_EQ(MyExtention::StringParse(doc, "settings/mixed"), "abc");
  EXPECT_EQ(MyExtention::StringParse(doc, "settings/cdata"), "4");
}

TEST_F(SettingsDocument, MissingNodeGivesEmptyTextAndIsLogged) {
  LogCapture log;
  EXPECT_EQ(MyExtention::StringParse(doc, "settings/nothing"), "");
  EXPECT_EQ(MyExtention::StringParse(doc, "name"), "");  // paths start at the root
  // A missing node gives 0 or an empty list, so for a single number it cannot be told from a
  // stored 0 except by the log.
  EXPECT_EQ(MyExtention::IntParse(doc, "settings/nothing"), 0);
  EXPECT_TRUE(MyExtention::IntParses(doc, "settings/nothing").empty());
  EXPECT_TRUE(MyExtention::StringParses(doc, "settings/nothing").empty());
  ASSERT_FALSE(LogCapture::lines().empty());
  EXPECT_NE(LogCapture::lines()[0].find("settings/nothing"), std::string::npos);
}

TEST_F(SettingsDocument, NumberReadersGiveZeroForTextThatDoesNotParse) {
  EXPECT_EQ(MyExtention::IntParse(doc, "settings/group/value"), 7);
  EXPECT_EQ(MyExtention::IntParse(doc, "settings/wide"), 3);
  // The whole text must be a number: "12x" is not read as 12, and below " 1.5 " is not cut to 1
  // for an integer.
  EXPECT_EQ(MyExtention::IntParse(doc, "settings/nums"), 0);
  EXPECT_EQ(MyExtention::IntParse(doc, "settings/f"), 0);
  EXPECT_FLOAT_EQ(MyExtention::SingleParse(doc, "settings/f"), 1.5f);
  EXPECT_FLOAT_EQ(MyExtention::FroatParse(doc, "settings/f"), 1.5f);
  EXPECT_DOUBLE_EQ(MyExtention::DecimalParse(doc, "settings/d"), -2.25);
  EXPECT_DOUBLE_EQ(MyExtention::DecimalParse(doc, "settings/nums"), 0);
}

TEST_F(SettingsDocument, ListReadersSplitAtCommas) {
  EXPECT_EQ(MyExtention::IntParses(doc, "settings/ad/enable"), (std::vector<int>{1, 2}));
  EXPECT_EQ(MyExtention::StringParses(doc, "settings/vals"),
            (std::vector<std::string>{"1.5", "x", "3"}));
  // An item that does not parse becomes 0 in its own place instead of being dropped, so later
  // items keep their positions.
  EXPECT_EQ(MyExtention::IntParses(doc, "settings/vals"), (std::vector<int>{0, 0, 3}));
  EXPECT_EQ(MyExtention::SingleParses(doc, "settings/vals"), (std::vector<float>{1.5f, 0, 3}));
  EXPECT_EQ(MyExtention::DecimalParses(doc, "settings/vals"), (std::vector<double>{1.5, 0, 3}));
  // An empty node still splits into one empty item, so the list has one element; only a missing
  // node gives an empty list.
  EXPECT_EQ(MyExtention::StringParses(doc, "settings/empty"), std::vector<std::string>{""});
  EXPECT_EQ(MyExtention::IntParses(doc, "settings/empty"), std::vector<int>{0});
}

TEST(NumberParsing, AcceptsWholeNumbersOnly) {
  // White space around the number is accepted, and so is one sign. A value too large for int gives
  // 0, neither wrapped nor cut to the maximum.
  const std::pair<std::string, int> ints[] = {
      {"12", 12},         {" 12\r", 12}, {"+5", 5},  {"-5", -5},  {"", 0},    {"+", 0},
      {"99999999999", 0}, {"1e3", 0},    {"+-1", 0}, {"0x10", 0}, {"1 2", 0},
  };
  for (const auto& [in, expected] : ints) EXPECT_EQ(MyExtention::ToInt(in), expected) << in;
  // Exponents are read here, unlike in ToInt. "nan" and "inf" are refused, although the C
  // library's strtod would take them.
  const std::pair<std::string, double> doubles[] = {
      {"1e3", 1000}, {".5", 0.5}, {"-0.125", -0.125}, {"+2", 2},
      {"nan", 0},    {"inf", 0},  {"1.5x", 0},        {"", 0},
  };
  for (const auto& [in, expected] : doubles) EXPECT_EQ(MyExtention::ToDouble(in), expected) << in;
}

// --- Colour --------------------------------------------------------------------------------

struct ColorCase {
  Color color;
  std::string uint_text;  // ColorToUInt: floor
  std::string code;       // ToColorCode: nearest
};

TEST(ColorText, FormatsComponentsAsHex) {
  // The two functions round differently: 0.05 * 255 is 12.75, so ColorToUInt gives 0C and
  // ToColorCode 0D; 0.5 * 255 is 127.5, so 7F and 80. Alpha plays no part, as the white row with
  // alpha 0 shows.
  const ColorCase cases[] = {
      {{1, 0.05f, 0, 1}, "#FF0C00", "FF0D00"}, {{0, 0, 0, 1}, "#000000", "000000"},
      {{1, 1, 1, 0}, "#FFFFFF", "FFFFFF"},     {{0.5f, 0.5f, 0.5f, 1}, "#7F7F7F", "808080"},
      {{2, -1, 0.2f, 1}, "#FF0033", "FF0033"},  // out-of-range components are clamped
  };
  for (const ColorCase& c : cases) {
    EXPECT_EQ(MyExtention::ColorToUInt(c.color), c.uint_text) << c.uint_text;
    EXPECT_EQ(MyExtention::ToColorCode(c.color), c.code) << c.code;
  }
}

TEST(ColorText, UIntToColorReadsTheLowThreeBytes) {
  // The top byte 0x12 is ignored and alpha is set to 1; FF, 80 and 01 are red, green and blue.
  Color c = MyExtention::UIntToColor(0x12FF8001);
  EXPECT_FLOAT_EQ(c.r, 1.0f);
  EXPECT_FLOAT_EQ(c.g, 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(c.b, 1.0f / 255.0f);
  EXPECT_FLOAT_EQ(c.a, 1.0f);
  // The round trip relies on rounding to the nearest value: k / 255 * 255 may land just below k,
  // and flooring would then lose one.
  EXPECT_EQ(MyExtention::ToColorCode(MyExtention::UIntToColor(0x3A7BC4)), "3A7BC4");
}

// --- Text ----------------------------------------------------------------------------------

TEST(MultipleContains, FindsAnyOfTheNeedles) {
  EXPECT_TRUE(MyExtention::MultipleContains("hello world", {"xyz", "wor"}));
  EXPECT_FALSE(MyExtention::MultipleContains("hello world", {"xyz", "World"}));
  EXPECT_FALSE(MyExtention::MultipleContains("hello", {}));
  std::vector<std::string_view> needles = {"lo"};
  EXPECT_TRUE(MyExtention::MultipleContains("hello", needles));
}

TEST(Slice, CutsFromACharacterPosition) {
  // Positions count characters, not bytes: cutting 1 from 日本語 removes three bytes. A negative
  // position keeps the whole text and one past the end gives an empty one.
  const std::tuple<std::string, int, std::string> cases[] = {
      {"abcdef", 2, "cdef"}, {"abcdef", 0, "abcdef"}, {"abcdef", -1, "abcdef"},
      {"abcdef", 6, ""},     {"abcdef", 10, ""},      {"日本語", 1, "本語"},
  };
  for (const auto& [in, num, expected] : cases) {
    EXPECT_EQ(MyExtention::Slice(in, num), expected) << in << " " << num;
  }
}

TEST(CountToTime, FormatsHoursMinutesSeconds) {
  // Fractions are dropped, not rounded, so 59.9 stays at 59 seconds. Hours do not roll over into
  // days: 360000 s is 100 hours. Negative times count as 0.
  const std::pair<double, std::string> cases[] = {
      {0, "00:00:00"},     {59.9, "00:00:59"},    {3661, "01:01:01"},
      {86399, "23:59:59"}, {360000, "100:00:00"}, {-5, "00:00:00"},
  };
  for (const auto& [s, expected] : cases) EXPECT_EQ(MyExtention::CountToTime(s), expected) << s;
}

TEST(CountToMinutesTime, FormatsWholeMinutesAndSeconds) {
  // Minutes are not carried into hours: 3725 s is 62 * 60 + 5.
  const std::pair<double, std::string> cases[] = {
      {0, "00:00"}, {59.99, "00:59"}, {60, "01:00"}, {3725, "62:05"}, {-1, "00:00"},
  };
  for (const auto& [s, expected] : cases) {
    EXPECT_EQ(MyExtention::CountToMinutesTime(s), expected) << s;
  }
}

// --- Geometry and flags --------------------------------------------------------------------

TEST(RotationRange, IsInclusiveAndClampedToHalfATurn) {
  // The interval is criteria ± range cut to 0..180, with both ends included. 5 ± 10 becomes 0..15,
  // so 0 is in and -1 is out; 175 ± 10 becomes 165..180, so 181 is out although it is only 6 away.
  const std::tuple<float, float, float, bool> cases[] = {
      {90, 90, 10, true},   {100, 90, 10, true},   {80, 90, 10, true}, {100.5f, 90, 10, false},
      {79, 90, 10, false},  {0, 5, 10, true},      {-1, 5, 10, false},  // lower bound clamps to 0
      {180, 175, 10, true}, {181, 175, 10, false},                      // upper bound clamps to 180
  };
  for (const auto& [a, criteria, range, expected] : cases) {
    EXPECT_EQ(MyExtention::RotationRange(a, criteria, range), expected)
        << a << " in " << criteria << "±" << range;
  }
}

TEST(LookAt2D, AngleOfTheOffsetLessTheForwardCorrection) {
  const Vec3 up{0, 1, 0}, right{1, 0, 0};
  EXPECT_FLOAT_EQ(MyExtention::GetForwardDiffPoint(up), 90);
  EXPECT_FLOAT_EQ(MyExtention::GetForwardDiffPoint(right), 0);
  EXPECT_FLOAT_EQ(MyExtention::GetForwardDiffPoint({0, -1, 0}), 0);

  // The result is the angle of the x/y offset less GetForwardDiffPoint of the forward vector. From
  // the origin to (-1, 0) the angle is 180, and with `up` 90 is taken off. The fifth row has an
  // offset of (1, 1), hence 45, and its z values do not count.
  const std::tuple<Vec3, Vec3, Vec3, float> cases[] = {
      {{0, 0, 0}, {1, 0, 0}, right, 0},   {{0, 0, 0}, {0, 1, 0}, right, 90},
      {{0, 0, 0}, {0, 1, 0}, up, 0},      {{0, 0, 0}, {-1, 0, 0}, up, 90},
      {{1, 1, 5}, {2, 2, -3}, right, 45}, {{0, 0, 0}, {0, -2, 0}, right, -90},
  };
  for (const auto& [self, target, forward, expected] : cases) {
    EXPECT_NEAR(MyExtention::LookAt2D(self, target, forward), expected, 1e-4)
        << target.x << "," << target.y;
  }
}

enum class Flags : unsigned { kA = 1, kB = 2, kC = 4 };

TEST(HasFlag, TestsTheBitwiseAnd) {
  EXPECT_TRUE(MyExtention::HasFlag(static_cast<Flags>(3), Flags::kB));
  EXPECT_FALSE(MyExtention::HasFlag(static_cast<Flags>(5), Flags::kB));
  // An empty mask shares no bit with anything, so it counts as not set.
  EXPECT_FALSE(MyExtention::HasFlag(Flags::kA, static_cast<Flags>(0)));
  EXPECT_TRUE(MyExtention::HasFlag(6, 2));
  EXPECT_FALSE(MyExtention::HasFlag(4, 3));
  // A compile-time check: it also holds HasFlag to staying constexpr.
  static_assert(MyExtention::HasFlag(0x7Eu, 0x40u));
}

// --- CSObjectExtension ---------------------------------------------------------------------

TEST(IsMatch, SearchesAnywhereInTheText) {
  using std::regex;
  // The pattern may match anywhere unless it is anchored, so "b" is found in "abc" and "^b" is
  // not. The last row passes icase with no grammar; the standard then takes ECMAScript.
  const std::tuple<std::string, std::string, regex::flag_type, bool> cases[] = {
      {"abc123", "\\d+", regex::ECMAScript, true},
      {"abc", "b", regex::ECMAScript, true},
      {"abc", "^b", regex::ECMAScript, false},
      {"ABC", "abc", regex::ECMAScript, false},
      {"ABC", "abc", regex::ECMAScript | regex::icase, true},
      {"ABC", "abc", regex::icase, true},
  };
  for (const auto& [text, pattern, flags, expected] : cases) {
    EXPECT_EQ(CSObjectExtension::IsMatch(text, pattern, flags), expected)
        << text << " ~ " << pattern;
  }
  // Values that are not text are turned into text first, so 1.5 is matched as "1.5".
  EXPECT_TRUE(CSObjectExtension::IsMatch(12345, "^\\d{5}$"));
  EXPECT_TRUE(CSObjectExtension::IsMatch(1.5, "^1\\.5$"));
}

TEST(IsMatch, BadPatternMatchesNothingAndIsLogged) {
  LogCapture log;
  // std::regex throws on an unclosed group. The caller must see only false and one error line, not
  // the exception.
  EXPECT_FALSE(CSObjectExtension::IsMatch("(", "("));
  ASSERT_EQ(LogCapture::lines().size(), 1u);
  EXPECT_TRUE(LogCapture::lines()[0].starts_with("error: ")) << LogCapture::lines()[0];
}

TEST(ToByte, WritesUtf16BigEndianWithoutByteOrderMark) {
  // U+1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, added to D800 give D83D, and the
  // lower ten, 0x200, added to DC00 give DE00. In malformed UTF-8 each bad byte becomes its own
  // U+FFFD (FF FD), so a three-byte encoded surrogate gives three of them.
  const std::pair<std::string, Bytes> cases[] = {
      {"A", {0x00, 0x41}},
      {"", {}},
      {"\xC3\xA9", {0x00, 0xE9}},                                              // é
      {"\xE3\x81\x82", {0x30, 0x42}},                                          // あ
      {"\xF0\x9F\x98\x80", {0xD8, 0x3D, 0xDE, 0x00}},                          // U+1F600, a pair
      {"\xF4\x8F\xBF\xBF", {0xDB, 0xFF, 0xDF, 0xFF}},                          // U+10FFFF
      {"a\xFF", {0x00, 0x61, 0xFF, 0xFD}},                                     // stray byte
      {"\xC0\x80", {0xFF, 0xFD, 0xFF, 0xFD}},                                  // overlong
      {"\xE3\x81", {0xFF, 0xFD, 0xFF, 0xFD}},                                  // cut short
      {"\xED\xA0\x80", {0xFF, 0xFD, 0xFF, 0xFD, 0xFF, 0xFD}},                  // encoded surrogate
      {"\xF4\x90\x80\x80", {0xFF, 0xFD, 0xFF, 0xFD, 0xFF, 0xFD, 0xFF, 0xFD}},  // > U+10FFFF
  };
  for (const auto& [in, expected] : cases) {
    // Only the length is printed, since several inputs are not valid UTF-8.
    EXPECT_EQ(CSObjectExtension::ToByte(in), expected) << in.size() << " bytes in";
  }
}

TEST(ToHex, FourHexDigitsPerUtf16Unit) {
  EXPECT_EQ(CSObjectExtension::ToHex("A"), "0041");
  EXPECT_EQ(CSObjectExtension::ToHex("AB"), "00410042");
  EXPECT_EQ(CSObjectExtension::ToHex("\xF0\x9F\x98\x80"), "D83DDE00");
  EXPECT_EQ(CSObjectExtension::ToHex(""), "");
  // A single code point can be passed as well; one above U+FFFF gives eight digits, the same as
  // its text form.
  EXPECT_EQ(CSObjectExtension::ToHex(U'\u3042'), "3042");
  EXPECT_EQ(CSObjectExtension::ToHex(U'\U0001F600'), "D83DDE00");
}

TEST(ToHexInt, ReadsHexAndGivesMinusOneOtherwise) {
  EXPECT_EQ(CSObjectExtension::ToHexInt("0041"), 0x41);
  EXPECT_EQ(CSObjectExtension::ToHexInt(CSObjectExtension::ToHex("AB")), 0x00410042);
  EXPECT_EQ(CSObjectExtension::ToHexInt("ff"), 255);
  EXPECT_EQ(CSObjectExtension::ToHexInt("7FFFFFFF"), INT_MAX);
  // Made after the good conversions, so the count below covers the five bad texts alone.
  LogCapture log;
  for (const char* bad : {"", "zz", "-1", "12g", "FFFFFFFF"}) {
    EXPECT_EQ(CSObjectExtension::ToHexInt(bad), -1) << bad;
  }
  // FFFFFFFF wrapped into an int would also be -1, so the value alone proves little. One logged
  // line per bad text shows that each was refused.
  EXPECT_EQ(LogCapture::lines().size(), 5u);
}

}  // namespace
}  // namespace qm
