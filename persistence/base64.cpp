/*
 * Converts between bytes and Base64 text with OpenSSL's block functions, adding the checks and
 * size corrections those leave to the caller. Encoding joins the output of separately coded
 * slices; decoding validates the whole text first, so that an error can name the exact position,
 * and then drops the bytes that stand for padding.
 */
#include "persistence/base64.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <algorithm>
#include <climits>

namespace qm {
namespace {

bool InAlphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

// Space and control bytes are shown in hex, as in "byte 0x20", because they would be hard to see
// between quotes.
std::string Printable(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 0x21 && u <= 0x7e) return fmt::format("'{}'", c);
  return fmt::format("byte 0x{:02x}", u);
}

}  // namespace

std::string Base64Encode(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return {};
  // EVP_EncodeBlock takes an int length; encode in slices of whole 3-byte groups for safety.
  constexpr std::size_t kSlice = 3 * 1024 * 1024;
  std::string out;
  // Every started group of 3 bytes takes 4 characters: 5 bytes give (5 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  // The slice size must stay a multiple of 3: then only the last slice can end in '=', and the
  // joined pieces form one valid text.
  for (std::size_t at = 0; at < bytes.size(); at += kSlice) {
    const std::size_t n = std::min(kSlice, bytes.size() - at);
    std::string piece((n + 2) / 3 * 4 + 1, '\0');  // + the NUL EVP_EncodeBlock writes
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(piece.data()),
                                        bytes.data() + at, static_cast<int>(n));
    piece.resize(static_cast<std::size_t>(written));
    out += piece;
  }
  return out;
}

std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text, std::string* problem) {
  auto fail = [&](std::string why) -> std::optional<std::vector<uint8_t>> {
    if (problem) *problem = std::move(why);
    return std::nullopt;
  };
  if (text.empty()) return std::vector<uint8_t>{};
  if (text.size() % 4 != 0) {
    return fail(fmt::format("Base64 text is {} characters, not a multiple of 4", text.size()));
  }
  // The length is passed to OpenSSL as an int below, so it has to fit.
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return fail("Base64 text is too long");

  // Up to two '=' may close the text; everything before them must be in the alphabet.
  std::size_t pad = 0;
  while (pad < 2 && text[text.size() - 1 - pad] == '=') ++pad;
  const std::size_t body = text.size() - pad;
  // Checked here because EVP_DecodeBlock itself tolerates white space around the text. In "A==="
  // only two '=' count as padding, so the one at position 1 is refused.
  for (std::size_t i = 0; i < body; ++i) {
    if (text[i] == '=') {
      return fail(fmt::format("Base64 padding '=' at position {} is not at the end", i));
    }
    if (!InAlphabet(text[i])) {
      return fail(
          fmt::format("{} at position {} is not a Base64 character", Printable(text[i]), i));
    }
  }

  // EVP_DecodeBlock writes whole 3-byte groups, counting the padding as zero bytes.
  std::vector<uint8_t> out(text.size() / 4 * 3);
  const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  if (n < 0 || static_cast<std::size_t>(n) != out.size()) {
    return fail("Base64 text could not be decoded");
  }
  // "QQ==" decodes to 3 bytes with a pad of 2, which leaves the 1 real byte.
  out.resize(out.size() - pad);
  return out;
}

}  // namespace qm
