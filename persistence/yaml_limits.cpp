#include "persistence/yaml_limits.h"

#include <yaml.h>

#include <fmt/format.h>
#include <fstream>
#include <system_error>

namespace qm {

namespace {

// The deepest run of flow brackets in a text, outside quotes and comments: a rough count, only
// asked for a text libyaml has already refused, so that yaml-cpp never sees what libyaml could not
// check (libyaml may stop before it has sent the events of a deep run).
std::optional<YamlRefusal> DeepBrackets(std::string_view text, int max_depth) {
  int depth = 0, line = 1;
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') ++line;
    if (quote) {
      if (c == '\\' && quote == '"')
        ++i;
      else if (c == quote)
        quote = 0;
      continue;
    }
    if (c == '#' && (i == 0 || text[i - 1] == ' ' || text[i - 1] == '\t' || text[i - 1] == '\n')) {
      while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[' || c == '{') {
      if (++depth > max_depth)
        return YamlRefusal{line, fmt::format("nesting deeper than {}", max_depth)};
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<YamlRefusal> CheckYamlLimits(std::string_view text, const YamlLimits& limits) {
  if (text.size() > limits.max_bytes)
    return YamlRefusal{0, fmt::format("the file is {} bytes; at most {} bytes are read",
                                      text.size(), limits.max_bytes)};
  yaml_parser_t parser;
  if (!yaml_parser_initialize(&parser)) return YamlRefusal{0, "out of memory"};
  yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()),
                               text.size());
  std::optional<YamlRefusal> refusal;
  int depth = 0, aliases = 0;
  for (bool done = false; !done && !refusal;) {
    yaml_event_t event;
    if (!yaml_parser_parse(&parser, &event)) {
      // A syntax error is the reader's to report, unless what comes after it is too deep to read.
      refusal = DeepBrackets(text, limits.max_depth);
      break;
    }
    const int line = static_cast<int>(event.start_mark.line) + 1;
    switch (event.type) {
      case YAML_SEQUENCE_START_EVENT:
      case YAML_MAPPING_START_EVENT:
        if (++depth > limits.max_depth)
          refusal = YamlRefusal{line, fmt::format("nesting deeper than {}", limits.max_depth)};
        break;
      case YAML_SEQUENCE_END_EVENT:
      case YAML_MAPPING_END_EVENT:
        --depth;
        break;
      case YAML_ALIAS_EVENT:
        if (++aliases > limits.max_aliases)
          refusal =
              YamlRefusal{line, fmt::format("more than {} aliases (*name)", limits.max_aliases)};
        break;
      case YAML_STREAM_END_EVENT:
        done = true;
        break;
      default:
        break;
    }
    yaml_event_delete(&event);
  }
  yaml_parser_delete(&parser);
  return refusal;
}

YamlFileText ReadYamlFile(const std::filesystem::path& file, const YamlLimits& limits) {
  YamlFileText out;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    out.refusal = YamlRefusal{0, "no such file"};
    return out;
  }
  const auto size = std::filesystem::file_size(file, ec);
  if (!ec && size > limits.max_bytes) {
    out.refusal = YamlRefusal{
        0, fmt::format("the file is {} bytes; at most {} bytes are read", size, limits.max_bytes)};
    return out;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    out.refusal = YamlRefusal{0, "cannot read the file"};
    return out;
  }
  // Read at most one byte past the limit, so a file that grew since its size was taken is caught.
  std::string text((ec ? limits.max_bytes : static_cast<size_t>(size)) + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) {
    out.refusal = YamlRefusal{0, "cannot read the file"};
    return out;
  }
  text.resize(static_cast<size_t>(in.gcount()));
  out.refusal = CheckYamlLimits(text, limits);
  if (!out.refusal) out.text = std::move(text);
  return out;
}

}  // namespace qm
