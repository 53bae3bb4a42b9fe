// Rijndael: published known answers for every block and key size, CBC chaining and padding,
// round trips over the whole size table, and argument checks.
#include "persistence/rijndael.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace qm {
namespace {

// Reads two digits per byte, so "2b7e" becomes 0x2b, 0x7e. The bound is written i + 1 < size()
// because size() - 1 would wrap around on an empty string; it also means a lone last digit is
// dropped without an error.
std::vector<uint8_t> Hex(std::string_view hex) {
  std::vector<uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

// The generator is passed by reference, so successive calls carry on one stream and the order of
// calls decides which bytes each one gets. The standard fixes the output of mt19937 for a given
// seed, so a failing trial repeats exactly.
std::vector<uint8_t> Random(std::mt19937& rng, std::size_t n) {
  std::vector<uint8_t> out(n);
  for (auto& b : out) b = static_cast<uint8_t>(rng());
  return out;
}

// The name becomes the suffix of the test name, so it must be unique in the table and hold only
// letters, digits and underscores. The views point at string literals, which live as long as the
// program.
struct KnownAnswer {
  const char* name;
  std::string_view key, plain, cipher;
};

// Appendix C of the AES standard (128-bit block), Appendix B's worked example, Gladman's
// Rijndael vector set for 192- and 256-bit blocks (key and plain text are prefixes of the same
// two strings), and one variable-key vector with a 256-bit block.
const KnownAnswer kKnownAnswers[] = {
    {"aes128", "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
     "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"aes192", "000102030405060708090a0b0c0d0e0f1011121314151617",
     "00112233445566778899aabbccddeeff", "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {"aes256", "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
     "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
    {"aes128_worked_example", "2b7e151628aed2a6abf7158809cf4f3c",
     "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32"},
    {"block192_key128", "2b7e151628aed2a6abf7158809cf4f3c",
     "3243f6a8885a308d313198a2e03707344a4093822299f31d",
     "b24d275489e82bb8f7375e0d5fcdb1f481757c538b65148a"},
    {"block192_key192", "2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da5",
     "3243f6a8885a308d313198a2e03707344a4093822299f31d",
     "725ae43b5f3161de806a7c93e0bca93c967ec1ae1b71e1cf"},
    {"block192_key256", "2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe",
     "3243f6a8885a308d313198a2e03707344a4093822299f31d",
     "0ebacf199e3315c2e34b24fcc7c46ef4388aa475d66c194c"},
    {"block256_key128", "2b7e151628aed2a6abf7158809cf4f3c",
     "3243f6a8885a308d313198a2e03707344a4093822299f31d0082efa98ec4e6c8",
     "7d15479076b69a46ffb3b3beae97ad8313f622f67fedb487de9f06b9ed9c8f19"},
    {"block256_key192", "2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da5",
     "3243f6a8885a308d313198a2e03707344a4093822299f31d0082efa98ec4e6c8",
     "5d7101727bb25781bf6715b0e6955282b9610e23a43c2eb062699f0ebf5887b2"},
    {"block256_key256", "2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe",
     "3243f6a8885a308d313198a2e03707344a4093822299f31d0082efa98ec4e6c8",
     "a49406115dfb30a40418aafa4869b7c6a886ff31602a7dd19c889dc64f7e4e7a"},
    {"block256_key256_bit0", "8000000000000000000000000000000000000000000000000000000000000000",
     "0000000000000000000000000000000000000000000000000000000000000000",
     "e62abce069837b65309be4eda2c0e149fe56c07b7082d3287f592c4a4927a277"},
};

class RijndaelKnownAnswer : public testing::TestWithParam<KnownAnswer> {};

TEST_P(RijndaelKnownAnswer, EncryptsAndDecryptsOneBlock) {
  const KnownAnswer& v = GetParam();
  const auto key = Hex(v.key), plain = Hex(v.plain), cipher = Hex(v.cipher);
  // No vector states its block size: it follows from the length of the plain text. For
  // block192_key128 the 48 hex digits give 24 bytes, a 192-bit block.
  const Rijndael r(key, plain.size());
  std::vector<uint8_t> out(plain.size());
  r.EncryptBlock(plain, out);
  EXPECT_EQ(out, cipher);
  // Decryption starts from the published cipher text, not from the result above, so a fault in one
  // direction does not hide or cause a failure in the other.
  r.DecryptBlock(cipher, out);
  EXPECT_EQ(out, plain);
}

INSTANTIATE_TEST_SUITE_P(Published, RijndaelKnownAnswer, testing::ValuesIn(kKnownAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RijndaelRounds, FollowTheLargerOfBlockAndKey) {
  const std::vector<uint8_t> k16(16), k24(24), k32(32);
  // The expected count is the larger of the two sizes in 32-bit words, plus 6: 16 bytes are 4
  // words and give 10, 24 give 12, 32 give 14. The two cases with a 16-byte key and a longer block
  // would fail if the key alone decided.
  EXPECT_EQ(Rijndael(k16, 16).rounds(), 10);
  EXPECT_EQ(Rijndael(k24, 16).rounds(), 12);
  EXPECT_EQ(Rijndael(k16, 24).rounds(), 12);
  EXPECT_EQ(Rijndael(k16, 32).rounds(), 14);
  EXPECT_EQ(Rijndael(k32, 24).rounds(), 14);
}

struct Sizes {
  std::size_t block, key;
};

class RijndaelSizes : public testing::TestWithParam<Sizes> {};

TEST_P(RijndaelSizes, BlocksRoundTripInPlaceAndDependOnEveryKeyByte) {
  const auto [block, key_bytes] = GetParam();
  // Each size pair gets its own fixed seed, for example 24 * 100 + 16 = 2416.
  std::mt19937 rng(static_cast<unsigned>(block * 100 + key_bytes));
  // Fifty trials outnumber the 32 bytes of the longest key, so trial % key_bytes reaches every key
  // byte at least once. Trial 9 with a 16-byte key flips bit 1 of byte 9.
  for (int trial = 0; trial < 50; ++trial) {
    auto key = Random(rng, key_bytes);
    const auto plain = Random(rng, block);
    const Rijndael r(key, block);
    ASSERT_EQ(r.block_bytes(), block);
    ASSERT_EQ(r.key_bytes(), key_bytes);
    auto buf = plain;
    // Input and output are the same buffer, so the cipher must not need an input byte after it has
    // written over it.
    r.EncryptBlock(buf, buf);  // in place
    const auto cipher = buf;
    EXPECT_NE(cipher, plain);
    r.DecryptBlock(buf, buf);
    EXPECT_EQ(buf, plain);

    // Flipping any one key bit changes the cipher text.
    key[trial % key_bytes] ^= static_cast<uint8_t>(1u << (trial % 8));
    std::vector<uint8_t> other(block);
    // The changed key needs an object of its own; cipher was made by r before the flip.
    Rijndael(key, block).EncryptBlock(plain, other);
    EXPECT_NE(other, cipher);
  }
}

TEST_P(RijndaelSizes, CbcRoundTripsEveryLengthWithZeroPadding) {
  const auto [block, key_bytes] = GetParam();
  std::mt19937 rng(static_cast<unsigned>(block * 1000 + key_bytes));
  const Rijndael r(Random(rng, key_bytes), block);
  const auto iv = Random(rng, block);
  // For a 16-byte block this runs from 0 to 49 bytes: empty input, partial blocks, exact multiples
  // and one byte past three blocks. One object and one IV serve all lengths, so no chaining state
  // may be left over from an earlier call.
  for (std::size_t n = 0; n <= 3 * block + 1; ++n) {
    const auto plain = Random(rng, n);
    const auto cipher = r.EncryptCbc(plain, iv);
    // Rounds up to whole blocks: with 16-byte blocks, 17 bytes give (17 + 15) / 16 * 16 = 32,
    // while 16 stay 16 and 0 stay 0.
    ASSERT_EQ(cipher.size(), (n + block - 1) / block * block) << n;
    auto padded = plain;
    // DecryptCbc leaves the zero padding in place, so a caller who needs the original length must
    // keep it elsewhere.
    padded.resize(cipher.size(), 0);
    EXPECT_EQ(r.DecryptCbc(cipher, iv), padded) << n;
  }
}

INSTANTIATE_TEST_SUITE_P(AllCombinations, RijndaelSizes,
                         testing::Values(Sizes{16, 16}, Sizes{16, 24}, Sizes{16, 32}, Sizes{24, 16},
                                         Sizes{24, 24}, Sizes{24, 32}, Sizes{32, 16}, Sizes{32, 24},
                                         Sizes{32, 32}),
                         [](const auto& info) {
                           return "block" + std::to_string(info.param.block * 8) + "_key" +
                                  std::to_string(info.param.key * 8);
                         });

// Rebuilds CBC by hand from EncryptBlock: each plain block is XORed with the previous cipher
// block, or with the IV for the first, and then encrypted.
TEST(RijndaelCbc, ChainsEachBlockThroughThePreviousCipherBlock) {
  std::mt19937 rng(7);
  const auto key = Random(rng, 32), iv = Random(rng, 32);
  const Rijndael r(key, 32);
  const std::vector<uint8_t> plain(96, 0x41);  // three identical blocks
  const auto cipher = r.EncryptCbc(plain, iv);

  std::vector<uint8_t> chain = iv, expect;
  for (int b = 0; b < 3; ++b) {
    std::vector<uint8_t> x(32), y(32);
    for (int i = 0; i < 32; ++i) x[i] = static_cast<uint8_t>(plain[32 * b + i] ^ chain[i]);
    r.EncryptBlock(x, y);
    expect.insert(expect.end(), y.begin(), y.end());
    chain = y;
  }
  EXPECT_EQ(cipher, expect);
  // Equal plain blocks must not give equal cipher blocks, which is what encrypting each block on
  // its own would do.
  EXPECT_NE(std::vector(cipher.begin(), cipher.begin() + 32),
            std::vector(cipher.begin() + 32, cipher.begin() + 64));

  // A different IV changes every block.
  auto iv2 = iv;
  // One changed IV bit is enough. For a fixed key, different input blocks encrypt to different
  // output blocks, so block 0 changes, which alters the input of block 1, and so on to the last.
  iv2[31] ^= 1;
  const auto cipher2 = r.EncryptCbc(plain, iv2);
  for (int b = 0; b < 3; ++b) {
    EXPECT_NE(std::vector(cipher.begin() + 32 * b, cipher.begin() + 32 * b + 32),
              std::vector(cipher2.begin() + 32 * b, cipher2.begin() + 32 * b + 32));
  }
}

TEST(RijndaelCbc, PadsWithZeroBytesOnlyUpToTheNextBlock) {
  const std::vector<uint8_t> key(32, 1), iv(32, 2);
  const Rijndael r(key, 32);
  // Empty input gives no output at all, not a block of padding.
  EXPECT_TRUE(r.EncryptCbc({}, iv).empty());
  const std::vector<uint8_t> five = {1, 2, 3, 4, 5};
  std::vector<uint8_t> five_padded = five;
  five_padded.resize(32, 0);
  // Both calls give the same cipher text, so zeros that end the data cannot be told from padding
  // after decryption.
  EXPECT_EQ(r.EncryptCbc(five, iv), r.EncryptCbc(five_padded, iv));
}

TEST(RijndaelArguments, RejectsUnsupportedSizes) {
  const std::vector<uint8_t> k15(15), k16(16), k33(33);
  EXPECT_THROW(Rijndael(k15, 16), std::invalid_argument);
  EXPECT_THROW(Rijndael(k33, 16), std::invalid_argument);
  EXPECT_THROW(Rijndael(k16, 20), std::invalid_argument);
  EXPECT_THROW(Rijndael(k16, 64), std::invalid_argument);

  const Rijndael r(k16, 32);
  std::vector<uint8_t> small(16), block(32), iv16(16), iv32(32);
  // The block is 32 bytes here, and both spans are checked: the first call has a short input, the
  // second a short output.
  EXPECT_THROW(r.EncryptBlock(small, block), std::invalid_argument);
  EXPECT_THROW(r.DecryptBlock(block, small), std::invalid_argument);
  EXPECT_THROW(r.EncryptCbc(block, iv16), std::invalid_argument);
  const std::vector<uint8_t> ragged(33);
  // Caught by hand because the message text is checked as well as the type; 33 bytes are one
  // 32-byte block and one byte over.
  try {
    r.DecryptCbc(ragged, iv32);
    FAIL() << "no error for a ragged cipher text";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "cipher text is 33 bytes, not a whole number of 32-byte blocks");
  }
}

}  // namespace
}  // namespace qm
