// Standard Base64 (RFC 4648 alphabet, with '=' padding) over OpenSSL's block coder.
// Strict on input: no whitespace, no line breaks, no URL-safe alphabet.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

std::string Base64Encode(std::span<const uint8_t> bytes);

// The decoded bytes, or nullopt with `problem` (if given) saying what is wrong with the text:
// a length that is not a multiple of 4, a character outside the alphabet, or misplaced '='.
std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text,
                                                 std::string* problem = nullptr);

}  // namespace qm
