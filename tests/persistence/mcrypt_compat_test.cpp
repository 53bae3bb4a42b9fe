// Our Rijndael against libmcrypt's rijndael-128/-192/-256, an independent implementation, byte
// for byte: random keys, IVs and plain texts of many lengths, CBC and ECB. libmcrypt is a test-only
// reference; nothing the game ships links it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "persistence/rijndael.h"

#ifdef QM_HAVE_MCRYPT
#include <mcrypt.h>

namespace qm {
namespace {

// Keeps the low eight bits of one draw per byte. The draws advance the caller's generator, so
// reordering calls changes all the data that follows.
std::vector<uint8_t> Random(std::mt19937& rng, std::size_t n) {
  std::vector<uint8_t> out(n);
  for (auto& b : out) b = static_cast<uint8_t>(rng());
  return out;
}

// One libmcrypt cipher handle, opened for an algorithm and mode and closed on destruction.
class Mcrypt {
 public:
  Mcrypt(const std::string& algorithm, const std::string& mode) {
    // mcrypt_module_open takes char* rather than const char*, so it gets the writable buffers of
    // the object's own copies.
    algorithm_ = algorithm;
    mode_ = mode;
    td_ = mcrypt_module_open(algorithm_.data(), nullptr, mode_.data(), nullptr);
  }
  ~Mcrypt() {
    if (td_ != MCRYPT_FAILED) mcrypt_module_close(td_);
  }
  // A copy would share td_, and both destructors would then close the same handle.
  Mcrypt(const Mcrypt&) = delete;
  Mcrypt& operator=(const Mcrypt&) = delete;

  bool ok() const { return td_ != MCRYPT_FAILED; }
  int block_size() const { return mcrypt_enc_get_block_size(td_); }

  // Runs the whole buffer (a whole number of blocks) through a fresh key set-up.
  std::vector<uint8_t> Run(bool encrypt, std::vector<uint8_t> key, std::vector<uint8_t> iv,
                           std::vector<uint8_t> data) {
    // The arguments are taken by value because libmcrypt works in place; the caller's buffers stay
    // unchanged. An empty iv becomes a null pointer, which is how the ECB test runs.
    const int rc = mcrypt_generic_init(td_, key.data(), static_cast<int>(key.size()),
                                       iv.empty() ? nullptr : iv.data());
    EXPECT_GE(rc, 0) << mcrypt_strerror(rc);
    if (!data.empty()) {
      const int n = static_cast<int>(data.size());
      EXPECT_EQ(
          encrypt ? mcrypt_generic(td_, data.data(), n) : mdecrypt_generic(td_, data.data(), n), 0);
    }
    // Ends this key's state but leaves the module open, so the next Run can set up another key on
    // the same handle.
    mcrypt_generic_deinit(td_);
    return data;
  }

 private:
  std::string algorithm_, mode_;
  MCRYPT td_ = MCRYPT_FAILED;
};

struct Case {
  const char* algorithm;
  std::size_t block;
};

class McryptCompat : public testing::TestWithParam<Case> {};

TEST_P(McryptCompat, CbcCipherTextsMatchByteForByteForEveryKeySize) {
  const auto [algorithm, block] = GetParam();
  Mcrypt reference(algorithm, "cbc");
  ASSERT_TRUE(reference.ok()) << algorithm;
  ASSERT_EQ(reference.block_size(), static_cast<int>(block));

  // A seed fixed by the block size makes a failing trial repeat with the same data on the next
  // run.
  std::mt19937 rng(static_cast<unsigned>(block) * 7919u);
  for (std::size_t key_bytes : {16u, 24u, 32u}) {
    for (int trial = 0; trial < 120; ++trial) {
      const auto key = Random(rng, key_bytes);
      const auto iv = Random(rng, block);
      // Trials 0 to 79 use exactly that many bytes, covering empty input, partial blocks and whole
      // ones (48 bytes is three blocks of 16 or two of 24). Later trials draw a length from 0 to
      // 1999.
      const std::size_t n = trial < 80 ? static_cast<std::size_t>(trial) : rng() % 2000;
      const auto plain = Random(rng, n);

      const Rijndael ours(key, block);
      const auto cipher = ours.EncryptCbc(plain, iv);
      auto padded = plain;
      padded.resize(cipher.size(), 0);  // libmcrypt leaves padding to the caller
      ASSERT_EQ(reference.Run(true, key, iv, padded), cipher)
          << algorithm << " key " << key_bytes * 8 << " bits, " << n << " bytes";
      ASSERT_EQ(reference.Run(false, key, iv, cipher), padded);
      // Decryption keeps the zero padding, so the result is compared with the padded text and not
      // with plain.
      ASSERT_EQ(ours.DecryptCbc(cipher, iv), padded);
    }
  }
}

TEST_P(McryptCompat, EcbBlocksMatchForEveryKeySize) {
  const auto [algorithm, block] = GetParam();
  Mcrypt reference(algorithm, "ecb");
  ASSERT_TRUE(reference.ok()) << algorithm;

  std::mt19937 rng(static_cast<unsigned>(block) * 104729u);
  for (std::size_t key_bytes : {16u, 24u, 32u}) {
    for (int trial = 0; trial < 100; ++trial) {
      const auto key = Random(rng, key_bytes);
      // One to four whole blocks, since neither side pads here.
      const auto plain = Random(rng, block * (1 + rng() % 4));
      const Rijndael ours(key, block);
      std::vector<uint8_t> cipher(plain.size());
      // EncryptBlock handles a single block, so ECB is spelled out by hand: blocks are encrypted
      // independently, and the spans write straight into cipher.
      for (std::size_t at = 0; at < plain.size(); at += block) {
        ours.EncryptBlock(std::span(plain).subspan(at, block),
                          std::span(cipher).subspan(at, block));
      }
      ASSERT_EQ(reference.Run(true, key, {}, plain), cipher)
          << algorithm << " key " << key_bytes * 8 << " bits";
    }
  }
}

// The last argument names the instances by block size in bits, for example 16 * 8 = "128".
INSTANTIATE_TEST_SUITE_P(Rijndael, McryptCompat,
                         testing::Values(Case{"rijndael-128", 16}, Case{"rijndael-192", 24},
                                         Case{"rijndael-256", 32}),
                         [](const auto& info) { return std::to_string(info.param.block * 8); });

}  // namespace
}  // namespace qm

#else

// Keeps an entry in the test report when the comparison is not built, so its absence shows as a
// skip.
TEST(McryptCompat, NeedsLibmcrypt) {
  GTEST_SKIP() << "libmcrypt not found at configure time";
}

#endif
