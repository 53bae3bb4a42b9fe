// The install cookie: how its clear text is derived, its shape, that it is made once and stored
// only encrypted, and that nothing is stored when the cipher is not configured.
#include "net/install_check.h"

#include <gtest/gtest.h>

#include <regex>

#include "backends/headless/headless_audio.h"
#include "backends/headless/memory_prefs.h"
#include "engine/engine.h"
#include "engine/scene.h"
#include "persistence/crypt.h"
#include "persistence/save_keys.h"

namespace qm {
namespace {

// Test-only key material.
constexpr std::string_view kKey = "0123456789abcdefghijklmnopqrstuv";
// Key and IV have 32 characters each.
constexpr std::string_view kIv = "ZYXWVUTSRQPONMLKJIHGFEDCBA987654";

// The digest is expected in lower-case hex, which the cookie's pattern further down relies on, and
// empty input is valid.
TEST(InstallCheckTest, Md5MatchesKnownDigests) {
  EXPECT_EQ(InstallCheck::Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(InstallCheck::Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(InstallCheckTest, TheClearTextIsTwentyDigitsOfTheDigestAfterItsFirst) {
  struct Case {
    int r1, r2, r3;
    const char* time;
    const char* cookie;
  };
  for (const Case& c : {
           Case{123, 345, 567, "20261225114000", "sm3e628743e8fce78ca33c"},
           Case{100, 300, 500, "20000101000000", "smf9ec5bfe3f9a0984650d"},
           Case{200, 400, 600, "20991231235959", "sm7b8a84439938544b697b"},
       }) {
    // The cookie is "sm" and 20 hex digits, 22 characters in all. The digits are the 2nd to the
    // 21st of the 32 in an MD5 digest.
    EXPECT_EQ(InstallCheck::CookieClearText(c.r1, c.r2, c.r3, c.time), c.cookie) << c.time;
  }
}

// Crypt is static state shared between tests. It is cleared before it is configured, and again at
// the end so that it does not keep a pointer to this fixture's prefs.
class CookieTest : public ::testing::Test {
 protected:
  HeadlessAudio audio;
  MemoryPrefs prefs;
  Engine engine{Platform{.audio = &audio, .prefs = &prefs}};
  void SetUp() override {
    Crypt::Reset();
    Crypt::Configure(kKey, kIv);
    Crypt::Attach(&prefs);
  }
  void TearDown() override { Crypt::Reset(); }
};

TEST_F(CookieTest, MadeOnceStoredEncryptedAndOfTheRightShape) {
  const std::string cookie = InstallCheck::CookieCreate(engine);
  ASSERT_FALSE(cookie.empty());
  // CookieCreate returns the encrypted text, the same one it stores; the clear text is reached
  // only through Decrypt.
  EXPECT_EQ(keys::Read(prefs, keys::kCookie), cookie);
  const std::string clear = Crypt::Decrypt(cookie);
  EXPECT_TRUE(std::regex_match(clear, std::regex("sm[0-9a-f]{20}"))) << clear;
  EXPECT_NE(cookie, clear);
  EXPECT_EQ(InstallCheck::CookieCreate(engine), cookie);
  EXPECT_EQ(keys::Read(prefs, keys::kCookie), cookie);
}

TEST_F(CookieTest, AnExistingCookieIsKeptAsItIs) {
  keys::Write(prefs, keys::kCookie, "stored-before");
  // The stored text is no output of the cipher, yet it comes back unchanged: an existing value is
  // neither decrypted nor checked for its shape.
  EXPECT_EQ(InstallCheck::CookieCreate(engine), "stored-before");
}

TEST_F(CookieTest, WithoutTheCipherNothingIsStored) {
  Crypt::Reset();
  EXPECT_EQ(InstallCheck::CookieCreate(engine), "");
  // Has is asked because it tells a missing key from a stored empty string.
  EXPECT_FALSE(keys::Has(prefs, keys::kCookie));
}

TEST(InstallCheckHelpers, StringBuilderAndTheEmptyCheck) {
  EXPECT_EQ(InstallCheck::StringBuilder("a", 1, "b"), "a1b");
  // The flag is static, so it is set to true first to show that the call is what clears it.
  InstallCheck::IsDone = true;
  InstallCheck::RequestWWWFaild();
  EXPECT_FALSE(InstallCheck::IsDone);
}

TEST_F(CookieTest, TheInstallCheckEndsAtOnceAndMakesNoCookie) {
  Scene& scene = engine.AdoptScene(std::make_unique<Scene>(engine, "T"));
  const SequenceHandle h = scene.Create("InstallCheck").StartSequence(InstallCheck::IEexecution());
  // No frame has run yet, so the sequence ended inside StartSequence. The fixture has configured
  // the cipher, so the missing cookie below is not due to that.
  EXPECT_FALSE(h.Running());
  EXPECT_FALSE(keys::Has(prefs, keys::kCookie));
}

}  // namespace
}  // namespace qm
