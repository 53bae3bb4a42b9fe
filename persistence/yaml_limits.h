// The checks a YAML file passes before yaml-cpp reads it: its size, its nesting depth and its
// alias count (yaml-cpp recurses once per level and has no limits of its own). It reads no values.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

struct YamlLimits {
  size_t max_bytes = size_t{1} << 20;  // 1 MiB
  int max_depth = 64;                  // maps and lists inside each other
  int max_aliases = 1000;              // "*name" references in the whole file
};

// Why a text was refused, at a 1-based line (0: the whole file).
struct YamlRefusal {
  int line = 0;
  std::string message;
};

// Checks `text` against `limits` with libyaml's event parser, which needs no stack of its own.
// A syntax error is not a refusal here: the reader reports it as it always has.
std::optional<YamlRefusal> CheckYamlLimits(std::string_view text, const YamlLimits& limits = {});

// Reads a whole file of at most `limits.max_bytes` and checks it; `refusal` is set (and `text`
// empty) when the file cannot be read or passes a limit.
struct YamlFileText {
  std::string text;
  std::optional<YamlRefusal> refusal;
};
YamlFileText ReadYamlFile(const std::filesystem::path& file, const YamlLimits& limits = {});

}  // namespace qm
