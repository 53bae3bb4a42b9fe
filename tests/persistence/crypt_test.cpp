// Crypt: cipher-text lengths, answers computed independently with libmcrypt and base64(1),
// round trips, trailing-NUL stripping, malformed input, UTF-8 repair, the encrypted store
// operations on a memory store, configuration loading, and that key and IV never reach the log.
#include "persistence/crypt.h"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "backends/headless/memory_prefs.h"
#include "engine/debug.h"
#include "persistence/base64.h"
#include "persistence/rijndael.h"

namespace qm {
namespace {

// Test-only key material; the game's own pair is configuration kept out of git (the app reads it
// from the environment or an untracked secrets file; docs/configuration.md).
constexpr std::string_view kTestKey = "0123456789abcdefghijklmnopqrstuv";
// Both texts are exactly 32 bytes long. CipherOfBytes passes a fixed length of 32 for each, and
// the configuration tests derive their too short and too long variants from that length.
constexpr std::string_view kTestIv = "ZYXWVUTSRQPONMLKJIHGFEDCBA987654";

// Runs `f` and returns the CryptError it throws (failing the test if it throws nothing else).
template <class F>
CryptError ErrorOf(F&& f) {
  // Only CryptError is caught. An exception of another type passes through to the test framework,
  // which reports it as a failure of the running test.
  try {
    f();
  } catch (const CryptError& e) {
    return e;
  }
  ADD_FAILURE() << "no CryptError";
  // ADD_FAILURE records the failure without leaving the function, so a value must still be
  // returned. A caller that happens to expect NotConfigured cannot pass because of it, as the test
  // has already failed.
  return CryptError(CryptError::Kind::NotConfigured, "");
}

// Encrypts raw bytes with Rijndael directly instead of through Crypt, so that a test can hand
// Crypt::Decrypt a plain text that is not valid UTF-8. It must use the same key and IV as the
// CryptTest fixture, or the decrypted bytes would not be the ones given.
std::string CipherOfBytes(std::string_view bytes) {
  const Rijndael r({reinterpret_cast<const uint8_t*>(kTestKey.data()), 32}, 32);
  const auto c = r.EncryptCbc({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()},
                              {reinterpret_cast<const uint8_t*>(kTestIv.data()), 32});
  return Base64Encode(c);
}

// Crypt keeps its key pair and store in static state, so each test starts with a Reset and then
// gets the test pair and an empty memory store. Crypt is given a pointer to prefs_, a member of
// the fixture; the Reset in TearDown runs before that member is destroyed.
class CryptTest : public testing::Test {
 protected:
  void SetUp() override {
    Crypt::Reset();
    Crypt::Configure(kTestKey, kTestIv);
    Crypt::Attach(&prefs_);
  }
  void TearDown() override { Crypt::Reset(); }
  MemoryPrefs prefs_;
};

// The cipher length is the plain length rounded up to whole 32-byte blocks, and the Base64 length
// is four characters for each started group of three bytes. For 33 plain bytes that is 64 cipher
// bytes, which make 22 groups and so 88 characters.
struct LengthCase {
  std::size_t plain_bytes, cipher_bytes, base64_chars;
};

class CryptLength : public CryptTest, public testing::WithParamInterface<LengthCase> {};

TEST_P(CryptLength, CipherTextIsWholeBlocksInPaddedBase64) {
  const auto [plain_bytes, cipher_bytes, base64_chars] = GetParam();
  const std::string cipher = Crypt::Encrypt(std::string(plain_bytes, 'x'));
  EXPECT_EQ(cipher.size(), base64_chars);
  const auto raw = Base64Decode(cipher);
  // Stops here if the text does not decode, because the next line dereferences the result.
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->size(), cipher_bytes);
}

// The sizes sit on both sides of the block boundaries. A full block gets no extra padding block
// (32 stays 32), one byte more starts a new one (33 becomes 64), and empty text stays empty. The
// 96 bytes of the last case divide by three, so its 128 characters need no '=' at all.
INSTANTIATE_TEST_SUITE_P(Table, CryptLength,
                         testing::Values(LengthCase{0, 0, 0}, LengthCase{1, 32, 44},
                                         LengthCase{31, 32, 44}, LengthCase{32, 32, 44},
                                         LengthCase{33, 64, 88}, LengthCase{64, 64, 88},
                                         LengthCase{65, 96, 128}));

struct Answer {
  std::string_view plain, base64;
};

// Computed with libmcrypt's rijndael-256 in CBC mode (zero-padded input) and base64(1), from the
// test key and IV above.
TEST_F(CryptTest, MatchesIndependentlyComputedCipherTexts) {
  // The last text is 34 bytes and spills into a second block, so it also checks the chaining
  // between blocks; the other three fit into one.
  const Answer answers[] = {
      {"Hello", "qo/H5xJxV1RVPkGIjehP3oMYwdWC/8/jin/T27usq68="},
      {"クッキー", "5WqjGd/XcaxreHZr1vFO5Aw40CWj8qfBDCCVXRagdh0="},
      {"ClearStage1", "X/QLIiCfIETQ2H4tNk0FZYZXgpUIsf5UBATlBXaA6Ms="},
      {"0123456789012345678901234567890123",
       "ZjBouydQrq/qpM4hfyS2Muly13VKXe6c6kPFilN3E15VtwXWU4QehRy1oftOjtDNjTW1DUf8c5O0V4qVvKFkDQ=="},
  };
  // Each pair is checked in both directions, so an error that Encrypt and Decrypt share, and that
  // a round trip would hide, still shows up.
  for (const auto& [plain, base64] : answers) {
    EXPECT_EQ(Crypt::Encrypt(plain), base64) << plain;
    EXPECT_EQ(Crypt::Decrypt(base64), plain) << plain;
  }
}

TEST_F(CryptTest, IsDeterministicAndDependsOnKeyAndIv) {
  const std::string once = Crypt::Encrypt("get_money");
  EXPECT_EQ(Crypt::Encrypt("get_money"), once);
  EXPECT_NE(Crypt::Encrypt("get_monez"), once);

  std::string other_key(kTestKey), other_iv(kTestIv);
  // One character changes in each text, the last of the key (v to w) and the first of the IV (Z to
  // Y), so a character ignored at either of these ends would be noticed.
  other_key[31] = 'w';
  other_iv[0] = 'Y';
  Crypt::Configure(other_key, kTestIv);
  EXPECT_NE(Crypt::Encrypt("get_money"), once);
  Crypt::Configure(kTestKey, other_iv);
  EXPECT_NE(Crypt::Encrypt("get_money"), once);
  // Going back to the first pair must give the first cipher text again, which shows that Configure
  // replaces the whole pair and that nothing of the earlier ones lingers.
  Crypt::Configure(kTestKey, kTestIv);
  EXPECT_EQ(Crypt::Encrypt("get_money"), once);
}

TEST_F(CryptTest, RoundTripsTexts) {
  // The lengths 31, 32 and 33 surround the block size. The text with an inner NUL needs its
  // explicit length of 9, since a plain literal would end at the NUL. None of the texts ends in
  // NUL, because Decrypt would not give such a text back unchanged.
  const std::string texts[] = {
      "",
      "a",
      std::string(31, 'b'),
      std::string(32, 'c'),
      std::string(33, 'd'),
      "クッキー",
      "ステージ１をクリアしました。次のステージへ進みますか？",
      "mixed ascii と 日本語 and \xF0\x9F\x94\x91 emoji",
      std::string("inner\0nul", 9),
      std::string(1000, 'z') + "終",
  };
  for (const auto& t : texts) EXPECT_EQ(Crypt::Decrypt(Crypt::Encrypt(t)), t) << t;
}

TEST_F(CryptTest, DecryptStripsEveryTrailingNul) {
  // Short text is filled up with zero bytes, and these cannot be told apart from NULs that
  // belonged to the text. All of them go: six bytes are encrypted and three come back.
  EXPECT_EQ(Crypt::Decrypt(Crypt::Encrypt(std::string("abc\0\0\0", 6))), "abc");
  // A block made only of NULs comes back as empty text, although its cipher text is a full block
  // and not empty.
  EXPECT_EQ(Crypt::Decrypt(Crypt::Encrypt(std::string(32, '\0'))), "");
  // A full block of text that ends in NUL loses it too; NULs inside are kept.
  std::string t = std::string(31, 'q') + '\0';
  EXPECT_EQ(Crypt::Decrypt(Crypt::Encrypt(t)), std::string(31, 'q'));
  EXPECT_EQ(Crypt::Decrypt(Crypt::Encrypt(std::string("a\0b\0", 4))), std::string("a\0b", 3));
}

// One bad input with the error it must cause. The message is the part after the "Crypt.Decrypt: "
// prefix, which the loop adds.
struct Malformed {
  const char* name;
  std::string text;
  CryptError::Kind kind;
  std::string message;
};

TEST_F(CryptTest, DecryptRejectsMalformedInputWithAClearError) {
  const std::string good = Crypt::Encrypt("Hello");  // 44 characters
  std::string bad_char = good;
  bad_char[10] = '-';
  std::string inner_pad = good;
  inner_pad[5] = '=';
  // Each input passes the checks that come before the one it aims at. The whitespace case swaps
  // the last four characters for four line feeds, so the length stays 44 and the alphabet check is
  // the one that fails. "QUJD" is valid Base64 for three bytes, so only the block length is wrong.
  const Malformed cases[] = {
      {"length", "abc", CryptError::Kind::BadBase64,
       "Base64 text is 3 characters, not a multiple of 4"},
      {"length_of_good_plus_one", good + "A", CryptError::Kind::BadBase64,
       "Base64 text is 45 characters, not a multiple of 4"},
      {"alphabet", bad_char, CryptError::Kind::BadBase64,
       "'-' at position 10 is not a Base64 character"},
      {"whitespace", good.substr(0, 40) + "\n\n\n\n", CryptError::Kind::BadBase64,
       "byte 0x0a at position 40 is not a Base64 character"},
      {"non_ascii", "ab\xC3\xA9", CryptError::Kind::BadBase64,
       "byte 0xc3 at position 2 is not a Base64 character"},
      {"inner_padding", inner_pad, CryptError::Kind::BadBase64,
       "Base64 padding '=' at position 5 is not at the end"},
      {"three_pads", "A===", CryptError::Kind::BadBase64,
       "Base64 padding '=' at position 1 is not at the end"},
      {"short_block", "QUJD", CryptError::Kind::BadBlockLength,
       "cipher text is 3 bytes, not a whole number of 32-byte blocks"},
      {"one_byte_over", Base64Encode(std::vector<uint8_t>(33, 7)), CryptError::Kind::BadBlockLength,
       "cipher text is 33 bytes, not a whole number of 32-byte blocks"},
      {"one_byte_short", Base64Encode(std::vector<uint8_t>(31, 7)),
       CryptError::Kind::BadBlockLength,
       "cipher text is 31 bytes, not a whole number of 32-byte blocks"},
  };
  for (const auto& c : cases) {
    const CryptError e = ErrorOf([&] { Crypt::Decrypt(c.text); });
    EXPECT_EQ(e.kind(), c.kind) << c.name;
    EXPECT_EQ(std::string(e.what()), "Crypt.Decrypt: " + c.message) << c.name;
  }
}

// The bytes that go into the cipher and the text that Decrypt must make of them.
struct Utf8Case {
  const char* name;
  std::string bytes, expect;
};

// Decrypted bytes that are not UTF-8 become U+FFFD, one per maximal ill-formed subsequence.
TEST_F(CryptTest, DecryptRepairsIllFormedUtf8) {
  // U+FFFD encoded as UTF-8, three bytes.
  const std::string r = "\xEF\xBF\xBD";
  // The count of replacements depends on how far a sequence is a valid beginning. E3 81 could
  // start a three-byte character, so the two bytes together give one U+FFFD. After E0 the byte 80
  // is not allowed, so E0, 80 and AF are replaced one by one. The first literal is split because
  // "\x80b" would be read as a single longer hex escape.
  const Utf8Case cases[] = {
      {"stray_continuation",
       "a\x80"
       "b",
       "a" + r + "b"},
      {"invalid_lead", "\xFF\xFE", r + r},
      {"overlong_two_byte", "\xC0\xAF", r + r},
      {"overlong_three_byte", "\xE0\x80\xAF", r + r + r},
      {"surrogate", "\xED\xA0\x80", r + r + r},
      {"above_max", "\xF4\x90\x80\x80", r + r + r + r},
      {"truncated_then_ascii", "\xE3\x81x", r + "x"},
      {"truncated_at_end", "ok\xE3\x81", "ok" + r},
      {"valid_four_byte", "\xF0\x9F\x94\x91", "\xF0\x9F\x94\x91"},
      {"max_code_point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) EXPECT_EQ(Crypt::Decrypt(CipherOfBytes(c.bytes)), c.expect) << c.name;
}

// CBC carries no integrity check, so a wrong key does not show as an error by itself. The caller
// gets unreadable text, and the UTF-8 repair keeps even that well-formed.
TEST_F(CryptTest, DecryptWithTheWrongKeyGivesWellFormedTextNotACrash) {
  const std::string cipher = Crypt::Encrypt("ステージ１をクリアしました");
  Crypt::Configure("vutsrqponmlkjihgfedcba9876543210", kTestIv);
  const std::string garbage = Crypt::Decrypt(cipher);
  EXPECT_NE(garbage, "ステージ１をクリアしました");
  // Re-encoding through the repairing decoder changes nothing: it is well-formed UTF-8.
  Crypt::Configure(kTestKey, kTestIv);
  // This works as a test of well-formedness because the first Decrypt has already removed trailing
  // NULs and replaced bad sequences. A second pass could change the text only if something
  // ill-formed were left.
  EXPECT_EQ(Crypt::Decrypt(Crypt::Encrypt(garbage)), garbage);
}

TEST_F(CryptTest, SetStringStoresEncryptedValueUnderEncryptedKey) {
  Crypt::SetString("get_money", "true");
  // Must hold before the next line dereferences begin().
  ASSERT_EQ(prefs_.values().size(), 1u);
  const auto& [stored_key, stored_value] = *prefs_.values().begin();
  // Lookup by encrypted name relies on encryption being deterministic: the same name always gives
  // the same stored key under one key pair. With a random IV for each call, an entry could not be
  // found again.
  EXPECT_EQ(stored_key, Crypt::Encrypt("get_money"));
  EXPECT_EQ(std::get<std::string>(stored_value), Crypt::Encrypt("true"));

  EXPECT_TRUE(Crypt::HasKey("get_money"));
  EXPECT_FALSE(prefs_.HasKey("get_money"));  // the plain name is never a store key
  EXPECT_EQ(Crypt::GetString("get_money"), "true");
  EXPECT_EQ(Crypt::GetString("get_money", "false"), "true");
  // GetRaw encrypts the name for the lookup but returns the stored value as it is, still as cipher
  // text.
  EXPECT_EQ(Crypt::GetRaw("get_money"), Crypt::Encrypt("true"));

  Crypt::SetString("get_money", "false");  // replaces, same stored key
  EXPECT_EQ(prefs_.values().size(), 1u);
  EXPECT_EQ(Crypt::GetString("get_money"), "false");
}

TEST_F(CryptTest, MissingKeysGiveDefaults) {
  EXPECT_FALSE(Crypt::HasKey("nothing"));
  EXPECT_EQ(Crypt::GetString("nothing", "lock"), "lock");
  EXPECT_EQ(Crypt::GetString("nothing"), "");
  EXPECT_EQ(Crypt::GetRaw("nothing"), "");
  EXPECT_EQ(Crypt::GetInt("nothing", 42), 42);
  // Without a default, a missing key reads as empty text, and empty text is not a number, so this
  // overload throws where the one with a default returns 42.
  const CryptError e = ErrorOf([] { Crypt::GetInt("nothing"); });
  EXPECT_EQ(e.kind(), CryptError::Kind::BadInteger);
  EXPECT_TRUE(prefs_.values().empty());  // reads add nothing
}

TEST_F(CryptTest, CookieKeyAndJapaneseValuesRoundTripThroughTheStore) {
  // The value is itself cipher text, so the store holds it encrypted twice. GetString takes off
  // the outer layer and the explicit Decrypt below takes off the inner one.
  const std::string cookie = Crypt::Encrypt("install-7f3a9c");
  Crypt::SetString("クッキー", cookie);
  EXPECT_TRUE(Crypt::HasKey("クッキー"));
  // The same name without its last character must not match, so names are compared as a whole.
  EXPECT_FALSE(Crypt::HasKey("クッキ"));
  EXPECT_EQ(Crypt::GetString("クッキー"), cookie);
  EXPECT_EQ(Crypt::Decrypt(Crypt::GetString("クッキー")), "install-7f3a9c");
  Crypt::SetString("アンケート", "回答済み");
  EXPECT_EQ(Crypt::GetString("アンケート", "未回答"), "回答済み");
}

TEST_F(CryptTest, IntegersRoundTripAsDecimalText) {
  // Covers both ends of the 32-bit range. INT32_MIN has no positive counterpart, so parsing the
  // digits first and negating afterwards in 32 bits would overflow.
  for (int32_t v : {0, 1, -1, 9, 123456, INT32_MAX, INT32_MIN}) {
    Crypt::SetInt("LastStage", v);
    EXPECT_EQ(Crypt::GetInt("LastStage"), v);
    EXPECT_EQ(Crypt::GetInt("LastStage", 77), v);
    EXPECT_EQ(Crypt::GetString("LastStage"), std::to_string(v));
  }
  // A leading plus is accepted on reading, although SetInt does not write one.
  Crypt::SetString("signed", "+7");
  EXPECT_EQ(Crypt::GetInt("signed"), 7);
}

TEST_F(CryptTest, GetIntOfNonIntegerTextIsAFormatError) {
  // The whole text must be a number: spaces, a second sign, a fraction or a hex prefix are refused
  // and not skipped. The last two values lie one step outside the range, above INT32_MAX and below
  // INT32_MIN.
  const std::pair<const char*, const char*> cases[] = {
      {"", "no value"},
      {"abc", "not a decimal integer"},
      {"12a", "not a decimal integer"},
      {" 5", "not a decimal integer"},
      {"5 ", "not a decimal integer"},
      {"1.5", "not a decimal integer"},
      {"+-5", "not a decimal integer"},
      {"-", "not a decimal integer"},
      {"+", "not a decimal integer"},
      {"0x10", "not a decimal integer"},
      {"2147483648", "outside the 32-bit range"},
      {"-2147483649", "outside the 32-bit range"},
  };
  for (const auto& [text, why] : cases) {
    Crypt::SetString("n", text);
    // Both overloads must throw. The default stands in only for a missing key, so a bad value that
    // is present, even an empty one, is not covered up by the 3.
    for (bool with_default : {false, true}) {
      const CryptError e =
          ErrorOf([&] { with_default ? Crypt::GetInt("n", 3) : Crypt::GetInt("n"); });
      EXPECT_EQ(e.kind(), CryptError::Kind::BadInteger) << text;
      EXPECT_NE(std::string(e.what()).find(why), std::string::npos) << text << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find("Crypt.GetInt(\"n\")"), std::string::npos);
    }
  }
}

TEST_F(CryptTest, DamagedStoredValueFailsToTheCaller) {
  // Writes to the store directly, with only the name encrypted, so the lookup finds the entry but
  // its value is not valid cipher text.
  prefs_.SetString(Crypt::Encrypt("hash"), "not base64!");
  EXPECT_EQ(ErrorOf([] { Crypt::GetString("hash"); }).kind(), CryptError::Kind::BadBase64);
  prefs_.SetString(Crypt::Encrypt("hash"), "QUJD");
  // The default of 1 does not hide the damage, because the key exists.
  EXPECT_EQ(ErrorOf([] { Crypt::GetInt("hash", 1); }).kind(), CryptError::Kind::BadBlockLength);
  // GetRaw still works on the damaged value, since it neither decodes nor decrypts.
  EXPECT_EQ(Crypt::GetRaw("hash"), "QUJD");
}

TEST(CryptSetUp, OperationsBeforeConfigurationOrAttachFailClearly) {
  Crypt::Reset();
  EXPECT_FALSE(Crypt::Configured());
  // Decrypt("") is in the list on purpose: the configuration check comes before the handling of
  // empty text, so even a call with nothing to decrypt fails.
  for (auto op :
       std::vector<void (*)()>{[] { Crypt::Encrypt("x"); }, [] { Crypt::Decrypt(""); },
                               [] { Crypt::SetString("k", "v"); }, [] { Crypt::GetRaw("k"); }}) {
    const CryptError e = ErrorOf(op);
    EXPECT_EQ(e.kind(), CryptError::Kind::NotConfigured);
    EXPECT_NE(std::string(e.what()).find("not configured"), std::string::npos);
  }

  Crypt::Configure(kTestKey, kTestIv);
  EXPECT_EQ(Crypt::Encrypt(""), "");  // needs no store
  EXPECT_EQ(Crypt::Decrypt(""), "");
  // Once a key pair is set, only the operations that touch the store still fail. The overloads
  // with a default throw as well, so having no store is not treated like a missing key.
  for (auto op :
       std::vector<void (*)()>{[] { Crypt::SetString("k", "v"); }, [] { Crypt::SetInt("k", 1); },
                               [] { Crypt::HasKey("k"); }, [] { Crypt::GetString("k"); },
                               [] { Crypt::GetString("k", "d"); }, [] { Crypt::GetInt("k", 1); },
                               [] { Crypt::GetInt("k"); }, [] { Crypt::GetRaw("k"); }}) {
    const CryptError e = ErrorOf(op);
    EXPECT_EQ(e.kind(), CryptError::Kind::NoStore);
    EXPECT_NE(std::string(e.what()).find("Attach"), std::string::npos);
  }
  // There is no fixture here to clean up, and the key pair set above would otherwise stay in
  // Crypt's static state for the next test.
  Crypt::Reset();
}

TEST(CryptSetUp, ConfigureAcceptsOnlyThirtyTwoPrintableAsciiCharacters) {
  Crypt::Reset();
  const std::string ok(kTestKey);
  // Positions in the messages count from one: the two-byte character begins at index 30 and is
  // reported as character 31. These texts keep a length of 32 bytes, so they pass the length check
  // and fail on the character.
  const std::pair<std::string, std::string> bad[] = {
      {ok.substr(0, 31), "key is 31 characters"},
      {ok + "w", "key is 33 characters"},
      {"", "key is 0 characters"},
      {ok.substr(0, 30) + "\xC3\xA9", "character 31 is not printable ASCII"},
      {ok.substr(0, 5) + '\t' + ok.substr(6), "character 6 is not printable ASCII"},
      {ok.substr(0, 31) + '\0', "character 32 is not printable ASCII"},
  };
  for (const auto& [key, why] : bad) {
    // Each bad text is tried in both places with a good partner, so neither parameter can skip a
    // check that the other one has.
    for (bool as_iv : {false, true}) {
      const CryptError e = ErrorOf(
          [&] { as_iv ? Crypt::Configure(kTestKey, key) : Crypt::Configure(key, kTestIv); });
      EXPECT_EQ(e.kind(), CryptError::Kind::BadConfig);
      std::string expect = why;
      // Only the length messages name the parameter at their start, so "key is 31 characters"
      // becomes "IV is 31 characters" while the position messages stay as they are.
      if (as_iv && expect.starts_with("key")) expect.replace(0, 3, "IV");
      EXPECT_NE(std::string(e.what()).find(expect), std::string::npos) << e.what();
      EXPECT_FALSE(Crypt::Configured());
    }
  }
}

// Gives each test a folder named after it, so that tests of this suite do not see each other's
// files, and starts without a key pair, so that Configured() shows whether a load took effect.
class CryptConfigFile : public testing::Test {
 protected:
  void SetUp() override {
    Crypt::Reset();
    dir_ = std::filesystem::temp_directory_path() /
           ("crypt_test_" +
            std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    Crypt::Reset();
  }
  std::filesystem::path Write(const std::string& name, const std::string& text) {
    const auto path = dir_ / name;
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the path is returned.
    std::ofstream(path) << text;
    return path;
  }
  std::filesystem::path dir_;
};

// Git holds placeholders only: the shipped file has both texts, empty, and configures nothing.
TEST_F(CryptConfigFile, ShippedConfigurationHoldsEmptyPlaceholders) {
  const auto shipped = std::filesystem::path(QM_CONTENT_DIR) / "config" / "crypt.yaml";
  const YAML::Node root = YAML::LoadFile(shipped.string());
  ASSERT_TRUE(root.IsMap());
  ASSERT_TRUE(root["key"] && root["iv"]);
  EXPECT_EQ(root["key"].as<std::string>(), "");
  EXPECT_EQ(root["iv"].as<std::string>(), "");
  // Both texts are empty, yet the message expected below speaks of the key, so the key is checked
  // before the IV.
  const CryptError e = ErrorOf([&] { Crypt::LoadConfig(shipped); });
  EXPECT_EQ(e.kind(), CryptError::Kind::BadConfig);
  EXPECT_NE(std::string(e.what()).find("cipher key is 0 characters"), std::string::npos)
      << e.what();
  EXPECT_FALSE(Crypt::Configured());
}

TEST_F(CryptConfigFile, LoadsKeyAndIvFromYaml) {
  // One value is in double quotes, the other in single quotes, and a comment line comes first; all
  // of these are ordinary YAML the loader must take.
  const auto file =
      Write("ok.yaml", fmt::format("# test pair\nkey: \"{}\"\niv: '{}'\n", kTestKey, kTestIv));
  Crypt::LoadConfig(file);
  // The same known answer as in MatchesIndependentlyComputedCipherTexts, so both values must have
  // arrived complete and in the right places.
  EXPECT_EQ(Crypt::Encrypt("Hello"), "qo/H5xJxV1RVPkGIjehP3oMYwdWC/8/jin/T27usq68=");
}

TEST_F(CryptConfigFile, ReportsFileAndProblemWithoutQuotingValues) {
  const std::string k(kTestKey), v(kTestIv);
  // The problems range from YAML syntax through the shape of the document to the length of the
  // texts. The last case opens 50,000 nested lists, which must be refused by a depth limit, before
  // parsing can use up the stack.
  const std::pair<std::string, std::string> cases[] = {
      {"key: [unclosed\n", "line "},
      {"- just\n- a list\n", "expected a mapping"},
      {fmt::format("key: \"{}\"\n", k), "missing 'iv'"},
      {fmt::format("iv: \"{}\"\n", v), "missing 'key'"},
      {fmt::format("key: [a, b]\niv: \"{}\"\n", v), "'key' must be a text"},
      {fmt::format("key: \"{}\"\niv: \"{}\"\n", k.substr(0, 20), v), "cipher key is 20 characters"},
      {fmt::format("key: \"{}\"\niv: \"{}x\"\n", k, v), "cipher IV is 33 characters"},
      {fmt::format("key: \"{}\"\niv: {}\n", k, std::string(50'000, '[')),
       "line 2: nesting deeper than 64"},
  };
  int i = 0;
  for (const auto& [text, why] : cases) {
    const auto file = Write(fmt::format("bad{}.yaml", i++), text);
    const CryptError e = ErrorOf([&] { Crypt::LoadConfig(file); });
    const std::string what = e.what();
    EXPECT_EQ(e.kind(), CryptError::Kind::BadConfig);
    // Searching backwards from position 0 can only match at the very start, so this checks that
    // the message begins with the file path.
    EXPECT_EQ(what.rfind(file.string() + ": ", 0), 0u) << what;
    EXPECT_NE(what.find(why), std::string::npos) << what;
    // Twenty characters are all there is of the key in the short-key case, so the check covers
    // that value as well as the start of the full texts.
    EXPECT_EQ(what.find(k.substr(0, 20)), std::string::npos) << what;
    EXPECT_EQ(what.find(v.substr(0, 20)), std::string::npos) << what;
    EXPECT_FALSE(Crypt::Configured());
  }
  const CryptError missing = ErrorOf([&] { Crypt::LoadConfig(dir_ / "absent.yaml"); });
  EXPECT_EQ(std::string(missing.what()), (dir_ / "absent.yaml").string() + ": no such file");
}

// The log sink in the next test captures nothing and finds its target through this pointer. It is
// set only while that sink is installed.
std::vector<std::string>* g_log_lines = nullptr;

TEST_F(CryptConfigFile, KeyAndIvNeverReachTheLogOrErrorMessages) {
  std::vector<std::string> lines;
  g_log_lines = &lines;
  Debug::SetSink([](std::string_view level, std::string_view text) {
    g_log_lines->push_back(std::string(level) + ": " + std::string(text));
  });
  // The verbose setting outlives the test, so its old value is kept here and put back below.
  const bool was_verbose = Debug::Verbose();
  Debug::SetVerbose(true);

  std::vector<std::string> errors;
  // Keeps the message of whatever the call throws. A call that does not throw adds nothing, which
  // the count of six further down would reveal.
  auto collect = [&](auto&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      errors.push_back(e.what());
    }
  };
  const auto file = Write("ok.yaml", fmt::format("key: \"{}\"\niv: \"{}\"\n", kTestKey, kTestIv));
  Crypt::LoadConfig(file);
  MemoryPrefs prefs;
  Crypt::Attach(&prefs);
  Crypt::SetString("k", "v");
  Crypt::SetInt("i", 5);
  collect([] { Crypt::GetInt("k"); });
  collect([] { Crypt::Decrypt("!!!!"); });
  collect([] { Crypt::Decrypt("QUJD"); });
  collect([&] { Crypt::Configure(std::string(kTestKey) + "x", kTestIv); });
  collect([&] { Crypt::Configure(kTestKey, std::string(kTestIv).substr(1)); });
  collect([&] {
    Crypt::LoadConfig(
        Write("bad.yaml", fmt::format("key: \"{}\"\niv: \"{}!\"\n", kTestKey, kTestIv)));
  });

  Debug::SetVerbose(was_verbose);
  // The sink goes before the pointer it uses is cleared, as a line logged in between would
  // dereference null. Both happen before the ASSERT below, which can leave the function and would
  // otherwise leave a pointer to a dead vector.
  Debug::SetSink(nullptr);
  g_log_lines = nullptr;

  ASSERT_FALSE(lines.empty());  // the load itself is logged, so the sink did see Crypt's lines
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("Crypt: key and IV loaded from") != std::string::npos;
  }));
  EXPECT_EQ(errors.size(), 6u);
  for (const auto* set : {&lines, &errors}) {
    for (const auto& line : *set) {
      // No 8-character run of either text, at any offset, appears.
      for (std::size_t at = 0; at + 8 <= 32; ++at) {
        // The window starts at offsets 0 to 24, which makes 25 runs of eight characters for each
        // text, so a shortened or partly masked value would be caught too.
        EXPECT_EQ(line.find(kTestKey.substr(at, 8)), std::string::npos) << line;
        EXPECT_EQ(line.find(kTestIv.substr(at, 8)), std::string::npos) << line;
      }
    }
  }
}

}  // namespace
}  // namespace qm
