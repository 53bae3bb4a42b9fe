// The limits every YAML file meets before yaml-cpp reads it: nesting depth (block and flow),
// alias count and size, each refused with the line; real files pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "persistence/yaml_limits.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// "a:\n b:\n  c: ..." nested `depth` maps deep in block style.
std::string BlockMaps(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += std::string(static_cast<size_t>(i), ' ') + "k:\n";
  return text + std::string(static_cast<size_t>(depth), ' ') + "v\n";
}

std::string Aliases(int count) {
  std::string text = "base: &b [1, 2]\nuses:\n";
  for (int i = 0; i < count; ++i) text += "  - *b\n";
  return text;
}

TEST(YamlLimits, RefusesWhatPassesALimitAtItsLine) {
  const struct {
    const char* label;
    std::string text;
    int line;
    const char* says;
  } cases[] = {
      // A million flow levels: stopped at the first level past the limit, not read to the end.
      {"FlowLists", std::string(1'000'000, '['), 1, "nesting deeper than 64"},
      {"FlowMaps", "x: 1\n" + std::string(100'000, '{'), 2, "nesting deeper than 64"},
      {"BlockMaps", BlockMaps(200), 65, "nesting deeper than 64"},
      {"BlockLists",
       "- - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - "
       "- - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - x\n",
       1, "nesting deeper than 64"},
      // Not YAML at all past the first line: refused for its depth before yaml-cpp sees it.
      {"BrokenThenDeep", "x: 1\n]\n" + std::string(100'000, '['), 3, "nesting deeper than 64"},
      {"Aliases", Aliases(1001), 1003, "more than 1000 aliases"},
      {"Size", std::string((1u << 20) + 1, '#'), 0, "at most 1048576 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::optional<YamlRefusal> refused = CheckYamlLimits(c.text);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->line, c.line);
    EXPECT_NE(refused->message.find(c.says), std::string::npos) << refused->message;
  }
}

TEST(YamlLimits, AcceptsWhatIsWithinTheLimitsAndLeavesSyntaxErrorsToTheReader) {
  const std::string cases[] = {
      BlockMaps(63),  // 63 maps and the root's: the deepest a file may be
      std::string(64, '[') + std::string(64, ']'),
      Aliases(1000),
      "",
      "key: [unclosed\n",  // the reader says where, as it always has
      "a: \"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\"\n"
      "b: [\n",  // brackets in a quoted text are no nesting
      std::string(1u << 20, '#'),
  };
  for (const std::string& text : cases) {
    const std::optional<YamlRefusal> refused = CheckYamlLimits(text);
    EXPECT_FALSE(refused.has_value()) << text.substr(0, 40) << ": " << refused->message;
  }
}

TEST(YamlLimits, AFileIsReadWithinItsSizeLimit) {
  const fs::path dir = fs::temp_directory_path() / "qm_yaml_limits_test";
  fs::create_directories(dir);
  const fs::path small = dir / "small.yaml", big = dir / "big.yaml";
  std::ofstream(small) << "a: 1\n";
  std::ofstream(big) << std::string(5000, '#');
  const YamlFileText read = ReadYamlFile(small);
  EXPECT_FALSE(read.refusal.has_value());
  EXPECT_EQ(read.text, "a: 1\n");
  const YamlFileText refused = ReadYamlFile(big, YamlLimits{.max_bytes = 4096});
  ASSERT_TRUE(refused.refusal.has_value());
  EXPECT_NE(refused.refusal->message.find("5000 bytes; at most 4096"), std::string::npos);
  EXPECT_TRUE(refused.text.empty());
  EXPECT_EQ(ReadYamlFile(dir / "absent.yaml").refusal->message, "no such file");
  EXPECT_EQ(ReadYamlFile(dir).refusal->message, "no such file");  // a folder is not a file
  fs::remove_all(dir);
}

TEST(YamlLimits, ShippedYamlFilesPass) {
  for (const auto& entry : fs::recursive_directory_iterator(QM_CONTENT_DIR)) {
    if (entry.path().extension() != ".yaml") continue;
    const YamlFileText read = ReadYamlFile(entry.path());
    EXPECT_FALSE(read.refusal.has_value()) << entry.path() << ": " << read.refusal->message;
  }
}

}  // namespace
}  // namespace qm
