/*
 * Encrypts and decrypts with Rijndael, using byte tables that are computed at compile time from
 * arithmetic in GF(2^8). The constructor checks the sizes and expands the key into round_keys_;
 * after that the cipher methods only read the object. EncryptBlock and DecryptBlock run the round
 * steps on a local copy of the block, and the two CBC methods call them block by block, carrying
 * the previous cipher block along. The destructor wipes the expanded key.
 */
#include "persistence/rijndael.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

namespace qm {
namespace {

// Arithmetic in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
constexpr uint8_t XTime(uint8_t a) {
  // Multiplies by x. The cast drops the bit shifted out of the byte, and the XOR with 0x1b puts
  // its remainder back: 0x80 becomes 0x1b.
  return static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1b : 0x00));
}

// Shift-and-add multiplication in which addition is XOR: a is doubled for each bit of b and added
// where the bit is set. Mul(0x80, 3) is 0x80 ^ 0x1b = 0x9b.
constexpr uint8_t Mul(uint8_t a, uint8_t b) {
  uint8_t product = 0;
  while (b != 0) {
    if (b & 1) product ^= a;
    a = XTime(a);
    b >>= 1;
  }
  return product;
}

// The multiplicative inverse, with 0 mapped to 0: a^254 = a^-1 for a != 0.
constexpr uint8_t Inverse(uint8_t a) {
  uint8_t result = 1;
  uint8_t base = a;
  // Square-and-multiply: base runs through a, a^2, a^4 and so on, and the set bits of 254 choose
  // which powers go into the result.
  for (int e = 254; e != 0; e >>= 1) {
    if (e & 1) result = Mul(result, base);
    base = Mul(base, base);
  }
  return a == 0 ? 0 : result;
}

constexpr uint8_t RotL8(uint8_t x, int n) {
  // The cast cuts off what the left shift pushes above bit 7, and the right shift brings those
  // bits in at the bottom: 0x81 rotated by 1 is 0x03.
  return static_cast<uint8_t>((x << n) | (x >> (8 - n)));
}

// S-box: the inverse in GF(2^8) followed by the affine map b ^ rotl(b,1..4) ^ 0x63.
constexpr std::array<uint8_t, 256> MakeSBox() {
  std::array<uint8_t, 256> box{};
  for (int i = 0; i < 256; ++i) {
    const uint8_t b = Inverse(static_cast<uint8_t>(i));
    // For i = 1 the inverse is 1, the five rotated terms XOR to 0x1f, and 0x1f ^ 0x63 = 0x7c. For
    // i = 0 only the constant 0x63 remains.
    box[i] = static_cast<uint8_t>(b ^ RotL8(b, 1) ^ RotL8(b, 2) ^ RotL8(b, 3) ^ RotL8(b, 4) ^ 0x63);
  }
  return box;
}

constexpr std::array<uint8_t, 256> MakeInverseSBox(const std::array<uint8_t, 256>& box) {
  std::array<uint8_t, 256> inverse{};
  // Fills every slot exactly once because the S-box is a permutation of the 256 byte values.
  for (int i = 0; i < 256; ++i) inverse[box[i]] = static_cast<uint8_t>(i);
  return inverse;
}

constexpr std::array<uint8_t, 256> kSBox = MakeSBox();
constexpr std::array<uint8_t, 256> kInvSBox = MakeInverseSBox(kSBox);

// Spot checks at compile time: a mistake in the field arithmetic that changes one of these entries
// stops the build.
static_assert(kSBox[0x00] == 0x63 && kSBox[0x01] == 0x7c && kSBox[0x53] == 0xed &&
              kSBox[0xff] == 0x16);
static_assert(kInvSBox[0x63] == 0x00 && kInvSBox[0x16] == 0xff);

// Widest block in columns; it sizes the row and state buffers on the stack, so nb must not exceed
// it.
constexpr int kMaxNb = 8;

// Row r of the state moves left by ShiftOffset(nb, r) columns.
constexpr int ShiftOffset(int nb, int row) {
  constexpr int kShort[4] = {0, 1, 2, 3};  // 128- and 192-bit blocks
  constexpr int kLong[4] = {0, 1, 3, 4};   // 256-bit block
  return nb == 8 ? kLong[row] : kShort[row];
}

// The state is column-major, as the bytes come in: state[row + 4 * column].
void SubBytes(uint8_t* state, int nb) {
  for (int i = 0; i < 4 * nb; ++i) state[i] = kSBox[state[i]];
}

void InvSubBytes(uint8_t* state, int nb) {
  for (int i = 0; i < 4 * nb; ++i) state[i] = kInvSBox[state[i]];
}

// Row 0 has offset 0 and is skipped. Each row is gathered in a buffer first, since writing in
// place would overwrite columns still to be read. With nb = 4, row 1 takes column 0 from column 1
// and column 3 from column 0.
void ShiftRows(uint8_t* state, int nb) {
  uint8_t row[kMaxNb];
  for (int r = 1; r < 4; ++r) {
    const int shift = ShiftOffset(nb, r);
    for (int c = 0; c < nb; ++c) row[c] = state[r + 4 * ((c + shift) % nb)];
    for (int c = 0; c < nb; ++c) state[r + 4 * c] = row[c];
  }
}

void InvShiftRows(uint8_t* state, int nb) {
  uint8_t row[kMaxNb];
  for (int r = 1; r < 4; ++r) {
    const int shift = ShiftOffset(nb, r);
    // Same offsets as ShiftRows with the index calculation moved to the destination, so each byte
    // returns to the column it came from.
    for (int c = 0; c < nb; ++c) row[(c + shift) % nb] = state[r + 4 * c];
    for (int c = 0; c < nb; ++c) state[r + 4 * c] = row[c];
  }
}

void MixColumns(uint8_t* state, int nb) {
  for (int c = 0; c < nb; ++c) {
    uint8_t* col = state + 4 * c;
    // Every output byte depends on all four old ones, so they are saved before the first write. A
    // column of four equal bytes comes out unchanged, because 2 ^ 3 ^ 1 ^ 1 = 1.
    const uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
    col[0] = static_cast<uint8_t>(Mul(a0, 2) ^ Mul(a1, 3) ^ a2 ^ a3);
    col[1] = static_cast<uint8_t>(a0 ^ Mul(a1, 2) ^ Mul(a2, 3) ^ a3);
    col[2] = static_cast<uint8_t>(a0 ^ a1 ^ Mul(a2, 2) ^ Mul(a3, 3));
    col[3] = static_cast<uint8_t>(Mul(a0, 3) ^ a1 ^ a2 ^ Mul(a3, 2));
  }
}

// Multiplies by the inverse of the MixColumns matrix; the two sets of coefficients belong together
// and must change together.
void InvMixColumns(uint8_t* state, int nb) {
  for (int c = 0; c < nb; ++c) {
    uint8_t* col = state + 4 * c;
    const uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
    col[0] = static_cast<uint8_t>(Mul(a0, 14) ^ Mul(a1, 11) ^ Mul(a2, 13) ^ Mul(a3, 9));
    col[1] = static_cast<uint8_t>(Mul(a0, 9) ^ Mul(a1, 14) ^ Mul(a2, 11) ^ Mul(a3, 13));
    col[2] = static_cast<uint8_t>(Mul(a0, 13) ^ Mul(a1, 9) ^ Mul(a2, 14) ^ Mul(a3, 11));
    col[3] = static_cast<uint8_t>(Mul(a0, 11) ^ Mul(a1, 13) ^ Mul(a2, 9) ^ Mul(a3, 14));
  }
}

// Converts a length to 32-bit words, 24 bytes to 6. It runs in the constructor's initializer list,
// so a wrong size throws before any key expansion.
int WordsFor(std::size_t bytes, const char* what) {
  if (bytes != 16 && bytes != 24 && bytes != 32) {
    throw std::invalid_argument(
        fmt::format("Rijndael {} is {} bytes; it must be 16, 24 or 32", what, bytes));
  }
  return static_cast<int>(bytes / 4);
}

void CheckBlockSpan(std::size_t got, std::size_t want, const char* what) {
  if (got != want) {
    throw std::invalid_argument(
        fmt::format("Rijndael {} is {} bytes; the block is {} bytes", what, got, want));
  }
}

}  // namespace

Rijndael::Rijndael(std::span<const uint8_t> key, std::size_t block_bytes)
    : nb_(WordsFor(block_bytes, "block")), nk_(WordsFor(key.size(), "key")) {
  // The larger of the two sizes decides: 16-byte block and key give 10 rounds, a 32-byte key or
  // block gives 14.
  nr_ = std::max(nb_, nk_) + 6;

  // Key expansion, word by word: w[i] = w[i - nk] ^ f(w[i - 1]).
  const int total_words = nb_ * (nr_ + 1);
  // One block-sized key is needed per round plus one before the first. The largest case, 8 * 15 =
  // 120 words or 480 bytes, exactly fills round_keys_.
  uint8_t* w = round_keys_.data();
  std::copy(key.begin(), key.end(), w);
  uint8_t rcon = 0x01;
  for (int i = nk_; i < total_words; ++i) {
    uint8_t t[4] = {w[4 * (i - 1)], w[4 * (i - 1) + 1], w[4 * (i - 1) + 2], w[4 * (i - 1) + 3]};
    if (i % nk_ == 0) {
      const uint8_t first = t[0];  // RotWord, SubWord, then the round constant
      t[0] = static_cast<uint8_t>(kSBox[t[1]] ^ rcon);
      t[1] = kSBox[t[2]];
      t[2] = kSBox[t[3]];
      t[3] = kSBox[first];
      // Doubling in the field keeps the constant within a byte. A 16-byte key with a 32-byte block
      // takes 29 of these steps, so it runs past 0x80 and goes on with 0x1b.
      rcon = XTime(rcon);
    } else if (nk_ > 6 && i % nk_ == 4) {
      // Reached only with 32-byte keys: the word in the middle of each group of eight is
      // substituted, without rotation or round constant.
      for (uint8_t& b : t) b = kSBox[b];
    }
    for (int b = 0; b < 4; ++b) w[4 * i + b] = static_cast<uint8_t>(w[4 * (i - nk_) + b] ^ t[b]);
  }
}

Rijndael::~Rijndael() {
  // Do not leave the expanded key behind in freed memory.
  volatile uint8_t* p = round_keys_.data();
  // Stores through a volatile pointer must be carried out, so the compiler cannot drop them
  // although the object is about to end.
  for (std::size_t i = 0; i < round_keys_.size(); ++i) p[i] = 0;
}

// Round keys lie back to back, one block each: with nb = 4, round 2 starts at byte 32. XOR undoes
// itself, so decryption uses this same step.
void Rijndael::AddRoundKey(uint8_t* state, int round) const {
  const uint8_t* k = round_keys_.data() + 4 * nb_ * round;
  for (int i = 0; i < 4 * nb_; ++i) state[i] ^= k[i];
}

// Works in a local state and writes out only at the end, which is what allows in and out to be the
// same buffer.
void Rijndael::EncryptBlock(std::span<const uint8_t> in, std::span<uint8_t> out) const {
  CheckBlockSpan(in.size(), block_bytes(), "input block");
  CheckBlockSpan(out.size(), block_bytes(), "output block");
  uint8_t state[4 * kMaxNb];
  std::copy(in.begin(), in.end(), state);
  AddRoundKey(state, 0);
  for (int round = 1; round < nr_; ++round) {
    SubBytes(state, nb_);
    ShiftRows(state, nb_);
    MixColumns(state, nb_);
    AddRoundKey(state, round);
  }
  // The last round leaves out MixColumns; DecryptBlock relies on this by starting without
  // InvMixColumns.
  SubBytes(state, nb_);
  ShiftRows(state, nb_);
  AddRoundKey(state, nr_);
  std::copy(state, state + 4 * nb_, out.begin());
}

void Rijndael::DecryptBlock(std::span<const uint8_t> in, std::span<uint8_t> out) const {
  CheckBlockSpan(in.size(), block_bytes(), "input block");
  CheckBlockSpan(out.size(), block_bytes(), "output block");
  uint8_t state[4 * kMaxNb];
  std::copy(in.begin(), in.end(), state);
  AddRoundKey(state, nr_);
  // Takes the round keys from last to first. Encryption mixes the columns and then adds the key,
  // so here the key must come off before the columns are unmixed.
  for (int round = nr_ - 1; round >= 1; --round) {
    InvShiftRows(state, nb_);
    InvSubBytes(state, nb_);
    AddRoundKey(state, round);
    InvMixColumns(state, nb_);
  }
  InvShiftRows(state, nb_);
  InvSubBytes(state, nb_);
  AddRoundKey(state, 0);
  std::copy(state, state + 4 * nb_, out.begin());
}

std::vector<uint8_t> Rijndael::EncryptCbc(std::span<const uint8_t> plain,
                                          std::span<const uint8_t> iv) const {
  const std::size_t block = block_bytes();
  CheckBlockSpan(iv.size(), block, "IV");
  // Rounds the length up to whole blocks, and the zero fill serves as the padding: 20 bytes with a
  // 16-byte block give 35 / 16 = 2 blocks, 32 bytes, the last 12 zero.
  std::vector<uint8_t> out((plain.size() + block - 1) / block * block, 0);
  std::copy(plain.begin(), plain.end(), out.begin());
  std::span<const uint8_t> chain = iv;
  for (std::size_t at = 0; at < out.size(); at += block) {
    std::span<uint8_t> b(out.data() + at, block);
    for (std::size_t i = 0; i < block; ++i) b[i] ^= chain[i];
    EncryptBlock(b, b);
    // chain is a view into out, not a copy. That holds because out is never resized and a finished
    // block is not written again.
    chain = b;
  }
  return out;
}

// The result is as long as the cipher text. Zero bytes that ended the plain text look the same as
// padding, so a caller who needs the exact length must know it from elsewhere.
std::vector<uint8_t> Rijndael::DecryptCbc(std::span<const uint8_t> cipher,
                                          std::span<const uint8_t> iv) const {
  const std::size_t block = block_bytes();
  CheckBlockSpan(iv.size(), block, "IV");
  if (cipher.size() % block != 0) {
    throw std::invalid_argument(fmt::format(
        "cipher text is {} bytes, not a whole number of {}-byte blocks", cipher.size(), block));
  }
  std::vector<uint8_t> out(cipher.size());
  std::span<const uint8_t> chain = iv;
  for (std::size_t at = 0; at < cipher.size(); at += block) {
    std::span<const uint8_t> in = cipher.subspan(at, block);
    std::span<uint8_t> b(out.data() + at, block);
    DecryptBlock(in, b);
    for (std::size_t i = 0; i < block; ++i) b[i] ^= chain[i];
    // The next block is chained to the cipher text, not to the decrypted output; in still holds it
    // because the result goes to a separate buffer.
    chain = in;
  }
  return out;
}

}  // namespace qm
