// The ad subsystem's helpers: colour codes, the encoding guess, flags, title case, failure
// wrapping, the call-site line, the framed log and the look-up that never creates.
#include "addata/ad_extensions.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "addata/ad_debug.h"
#include "addata/ad_exception.h"
#include "addata/ad_singleton.h"
#include "support/log_capture.h"
#include "tests/engine/test_scene.h"

namespace qm {
namespace {

// Each channel is multiplied by 255 and floored: 0.5 gives 127.5, so 7F where rounding would give
// 80, and 0.999 gives 254.7, so FE.
TEST(AdExtensions, ColorToUIntFloorsEachChannelAndIgnoresAlpha) {
  struct Case {
    Color color;
    const char* code;
  };
  const Case cases[] = {
      {{1, 0.5f, 0, 1}, "#FF7F00"},       {{0, 0, 0, 0}, "#000000"}, {{1, 1, 1, 0.2f}, "#FFFFFF"},
      {{0.1f, 0.2f, 0.3f, 1}, "#19334C"},  // 25.5, 51, 76.5 floored
      {{2, -1, 0.999f, 1}, "#FF00FE"},     // outside 0..1: held to it
  };
  for (const Case& c : cases) EXPECT_EQ(AdExtensions::ColorToUInt(c.color), c.code) << c.code;
}

TEST(AdExtensions, ColorCodeToColorTakesTheThreeBytesAndAnOpaqueAlpha) {
  const Color c = AdExtensions::ColorCodeToColor(0xABFF7F00u);  // the top byte is no part of it
  EXPECT_FLOAT_EQ(c.r, 1.0f);
  EXPECT_NEAR(c.g, 127 / 255.0f, 1e-6);
  EXPECT_FLOAT_EQ(c.b, 0.0f);
  EXPECT_FLOAT_EQ(c.a, 1.0f);
  // The way back must be exact: 0x12 is 18, becomes 18/255 as a float, and flooring must not turn
  // it into 17.
  for (uint32_t code : {0x000000u, 0xFF7F00u, 0x123456u, 0xFFFFFFu}) {
    const std::string text = AdExtensions::ColorToUInt(AdExtensions::ColorCodeToColor(code));
    EXPECT_EQ(std::stoul(text.substr(1), nullptr, 16), code) << text;
  }
}

// The guess works on bare bytes, so each row is a pattern that one encoding allows and the others
// do not. Empty input counts as ASCII, and bytes that fit no encoding give nullopt.
TEST(AdExtensions, GetCodeTellsTheJapaneseEncodingsApart) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::optional<TextEncoding> code;
  };
  // The rows share a character: 46 7C between the escapes is 日, and with the high bit set on both
  // bytes it becomes C6 FC, the start of the EUC-JP row.
  const Case cases[] = {
      {"nothing", {}, TextEncoding::Ascii},
      {"ASCII", {'a', 'b', 'c'}, TextEncoding::Ascii},
      {"UTF-16", {'a', 0, 'b', 0}, TextEncoding::Utf16Le},
      // ESC $ B, 日, ESC ( B
      {"ISO-2022-JP", {0x1B, '$', 'B', 0x46, 0x7C, 0x1B, '(', 'B'}, TextEncoding::Iso2022Jp},
      {"ISO-2022-JP X 0208-1990",
       {0x1B, '&', '@', 0x1B, '$', 'B', 0x46, 0x7C},
       TextEncoding::Iso2022Jp},
      // 日本語 in each
      {"Shift_JIS", {0x93, 0xFA, 0x96, 0x7B, 0x8C, 0xEA}, TextEncoding::ShiftJis},
      {"EUC-JP", {0xC6, 0xFC, 0xCB, 0xDC, 0xB8, 0xEC}, TextEncoding::EucJp},
      {"EUC-JP three-byte", {0x8F, 0xB0, 0xA1}, TextEncoding::EucJp},
      {"UTF-8", {0xE6, 0x97, 0xA5, 0xE6, 0x9C, 0xAC, 0xE8, 0xAA, 0x9E}, TextEncoding::Utf8},
      {"binary control byte", {'a', 0x01, 'b'}, std::nullopt},
      {"binary 0xFF", {0xE6, 0x97, 0xA5, 0xFF}, std::nullopt},
      {"zero before a high byte", {0x00, 0x80}, std::nullopt},
      {"escape without a known sequence", {0x1B, 'x', 'y'}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(AdExtensions::GetCode(c.bytes), c.code) << c.what;
}

// AB is A and B together (1 + 2 = 3), while C shares no bit with it.
enum class Bits : uint32_t { None = 0, A = 1, B = 2, AB = 3, C = 4 };

// A partial overlap is not enough: 1010 and 0110 share only 0010, which is not the whole flag. A
// flag of zero asks for nothing and is always present.
TEST(AdExtensions, HasFlagAsksForEveryBitOfTheFlag) {
  EXPECT_TRUE(AdExtensions::HasFlag(Bits::AB, Bits::A));
  EXPECT_TRUE(AdExtensions::HasFlag(Bits::AB, Bits::AB));
  EXPECT_FALSE(AdExtensions::HasFlag(Bits::A, Bits::AB));
  EXPECT_FALSE(AdExtensions::HasFlag(Bits::AB, Bits::C));
  EXPECT_TRUE(AdExtensions::HasFlag(Bits::C, Bits::None));
  EXPECT_TRUE(AdExtensions::HasFlag(0b1010, 0b0010));
  EXPECT_FALSE(AdExtensions::HasFlag(0b1010, 0b0110));
}

TEST(AdExtensions, TextHelpers) {
  struct Title {
    const char* in;
    const char* out;
  };
  // Words all in capitals are kept (NASA), but mixed ones are lowered after their first letter
  // (wORLD becomes World). An apostrophe starts no new word, and a word beginning with a digit
  // stays as it is.
  for (const Title& t : {Title{"hello world", "Hello World"}, Title{"hELLO wORLD", "Hello World"},
                         Title{"NASA rocket", "NASA Rocket"}, Title{"it's 3pm", "It's 3pm"},
                         Title{"", ""}, Title{"お祭り night", "お祭り Night"}})
    EXPECT_EQ(AdExtensions::ToTitleCase(t.in), t.out) << t.in;

  // One matching piece is enough, case counts, and an empty list of pieces matches nothing.
  EXPECT_TRUE(AdExtensions::MultipleContains("Stage01_Clear", {"Title", "Clear"}));
  EXPECT_FALSE(AdExtensions::MultipleContains("Stage01_Clear", {"Title", "clear"}));
  const std::vector<std::string> pieces{"x", "01"};
  EXPECT_TRUE(AdExtensions::MultipleContains("Stage01", pieces));
  EXPECT_FALSE(AdExtensions::MultipleContains("Stage01", std::span<const std::string>{}));

  EXPECT_EQ(AdExtensions::StringBuild("ad", 3, ':', 1.5, true), "ad3:1.5true");

  const std::string line = AdExtensions::MethodCall("Show");
  // Has to stay directly below the MethodCall line, since the expected number is this line minus
  // one.
  const int here = __LINE__ - 1;
  EXPECT_EQ(line, "ad_extensions_test.cpp:Show(" + std::to_string(here) + ")");
}

// The counter shows that the final action runs once per call, on success (1) and on failure (2).
TEST(AdExtensions, ExceptionCheckWrapsTheFailureAndAlwaysRunsTheFinalAction) {
  int finals = 0;
  AdExtensions::ExceptionCheck([] {}, [&] { ++finals; });
  EXPECT_EQ(finals, 1);
  try {
    AdExtensions::ExceptionCheck([] { throw std::runtime_error("no unit"); }, [&] { ++finals; });
    ADD_FAILURE() << "nothing raised";
  } catch (const AdException& e) {
    EXPECT_STREQ(e.what(), "Ad Exception");
    EXPECT_EQ(e.InnerMessage(), "no unit");
  }
  EXPECT_EQ(finals, 2);
  // Without a final action; an ad failure raised inside is wrapped too.
  try {
    AdExtensions::ExceptionCheck([] { throw AdShowException("not ready"); });
    ADD_FAILURE() << "nothing raised";
  } catch (const AdException& e) {
    EXPECT_STREQ(e.what(), "Ad Exception");
    EXPECT_EQ(e.InnerMessage(), "not ready");
    // The wrapper keeps the original exception with its own type, so a caller can still tell a
    // show failure from other ones.
    EXPECT_THROW(std::rethrow_exception(e.inner()), AdShowException);
  }
}

TEST(AdDebug, WarningsAndErrorsAreFramedAndInformationWaitsForTheSwitch) {
  // The capture is verbose, so the silence of the two calls below comes from the isad switch and
  // not from the log level.
  test::LogCapture log(/*verbose=*/true);
  AdDebug::Log("quiet");
  AdDebug::LogFormat("quiet {}", 2);
  EXPECT_TRUE(log.lines().empty());
  AdDebug::LogWarningFormat("{0} None Cache", "webview");
  AdDebug::LogError("broken");
  // Each message takes three lines, a frame above and below, all at the level of the message.
  const std::vector<std::string> expected{
      "warning: ***********************Ad***********************",
      "warning: webview None Cache",
      "warning: ************************************************",
      "error: ***********************Ad***********************",
      "error: broken",
      "error: ************************************************",
  };
  EXPECT_EQ(log.lines(), expected);
  log.lines().clear();
  AdDebug::isad = true;
  AdDebug::Log("loud");
  // The switch is static and outlives this test, so it is turned off again before anything is
  // checked.
  AdDebug::isad = false;
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("loud"), std::string::npos);
}

// The smallest possible component; its type name is what the warning below prints.
struct Probe : Component {
  static constexpr std::string_view kTypeName = "Probe";
  std::string_view TypeName() const override { return kTypeName; }
};

TEST(AdSingleton, FindsAnExistingComponentAndNeverCreatesOne) {
  test::EngineFixture f;
  {
    test::LogCapture log;
    EXPECT_EQ(AdExtension::Singleton<Probe>::Instance(f.engine), nullptr);
    // Three lines are one framed warning, with the message in the middle.
    ASSERT_EQ(log.lines().size(), 3u);
    EXPECT_EQ(log.lines()[1], "warning: Probe is nothing");
  }
  // The failed look-up must not have left an object behind under this name.
  EXPECT_EQ(f.engine.Find("__Probe"), nullptr);
  Object& holder = f.Make("Holder");
  // Placed on a child, so the search has to go below the top-level objects.
  Probe& p = holder.CreateChild("Inner").Add<Probe>();
  EXPECT_EQ(AdExtension::Singleton<Probe>::Instance(f.engine), &p);
}

}  // namespace
}  // namespace qm
