// The Rijndael block cipher for every block size (128, 192, 256 bits) and key size (128, 192,
// 256 bits), one block at a time or over whole buffers in CBC mode with zero padding.
// Owns only its expanded key; it knows nothing of texts, Base64 or where keys come from.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qm {

class Rijndael {
 public:
  // key.size() and block_bytes must each be 16, 24 or 32, else std::invalid_argument.
  Rijndael(std::span<const uint8_t> key, std::size_t block_bytes);
  ~Rijndael();
  Rijndael(const Rijndael&) = default;
  Rijndael& operator=(const Rijndael&) = default;

  std::size_t block_bytes() const { return 4 * nb_; }
  std::size_t key_bytes() const { return 4 * nk_; }
  int rounds() const { return nr_; }

  // Both spans are exactly block_bytes() long (else std::invalid_argument); they may be the same.
  void EncryptBlock(std::span<const uint8_t> in, std::span<uint8_t> out) const;
  void DecryptBlock(std::span<const uint8_t> in, std::span<uint8_t> out) const;

  // CBC over the whole buffer; the last block is filled up with zero bytes. A buffer that is
  // already a whole number of blocks (the empty one included) gets no padding. The IV is
  // block_bytes() long.
  std::vector<uint8_t> EncryptCbc(std::span<const uint8_t> plain,
                                  std::span<const uint8_t> iv) const;
  // The inverse of EncryptCbc; padding is left in place. The cipher text must be a whole number
  // of blocks, else std::invalid_argument.
  std::vector<uint8_t> DecryptCbc(std::span<const uint8_t> cipher,
                                  std::span<const uint8_t> iv) const;

 private:
  static constexpr std::size_t kMaxRoundKeyBytes = (14 + 1) * 32;

  void AddRoundKey(uint8_t* state, int round) const;

  int nb_ = 0;  // block length in 32-bit columns: 4, 6 or 8
  int nk_ = 0;  // key length in 32-bit words: 4, 6 or 8
  int nr_ = 0;  // number of rounds: max(nb, nk) + 6
  std::array<uint8_t, kMaxRoundKeyBytes> round_keys_{};
};

}  // namespace qm
