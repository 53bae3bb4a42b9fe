/*
 * Tests how the command line and the environment become AppOptions. ParseOptions gets the
 * arguments, a lookup for variables and the packaged content folder, and returns the options with
 * an error text that is empty on success. The variables come from a map, not from the process
 * environment, so the results do not depend on the machine. Values on the command line win; what
 * is left out comes from the lookup or a default.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace qm {
namespace {

// The lambda holds its own copy of the map, so the lookup outlives the argument. A name not in the
// map gives nullopt and an empty value an empty string, which keeps unset and empty apart.
EnvLookup Env(std::map<std::string, std::string> vars) {
  return [vars](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

const std::filesystem::path kPackaged = "/opt/quenmora/content";

TEST(AppOptions, ReadsEveryOption) {
  const ParsedOptions p =
      ParseOptions({"--headless", "--scene", "Stage03", "--save", "/tmp/s", "--lang", "ja",
                    "--content", "/tmp/c", "--verbose", "--check-content", "--frames", "120",
                    "--servers", "run/servers.yaml", "--offline"},
                   Env({}), kPackaged);
  ASSERT_EQ(p.error, "");
  const AppOptions& o = p.options;
  EXPECT_TRUE(o.headless);
  EXPECT_TRUE(o.verbose);
  EXPECT_TRUE(o.check_content);
  EXPECT_EQ(o.scene, "Stage03");
  EXPECT_EQ(o.save_dir, "/tmp/s");
  EXPECT_EQ(o.lang, "ja");
  EXPECT_EQ(o.content_dir, "/tmp/c");
  EXPECT_EQ(o.frames, 120);
  EXPECT_EQ(o.servers_file, "run/servers.yaml");
  EXPECT_TRUE(o.offline);
  // Parsed apart from the long line above because --script and --frames are refused together.
  EXPECT_TRUE(ParseOptions({"--script", "a.txt"}, Env({}), kPackaged).options.script == "a.txt");
  EXPECT_TRUE(ParseOptions({"--help"}, Env({}), kPackaged).options.help);
}

TEST(AppOptions, DefaultsComeFromTheEnvironmentAndThePackagedContent) {
  const AppOptions o = ParseOptions({"--headless"}, Env({{"HOME", "/home/p"}}), kPackaged).options;
  EXPECT_EQ(o.save_dir, "/home/p/.local/share/quenmora");
  EXPECT_EQ(o.content_dir, kPackaged);
  EXPECT_EQ(o.lang, "en");
  EXPECT_EQ(o.scene, "");
  // Optional, because 0 is a valid count and so cannot stand for "not given".
  EXPECT_FALSE(o.frames.has_value());
  EXPECT_TRUE(o.servers_file.empty());
  EXPECT_FALSE(o.offline);
  EXPECT_EQ(DefaultSaveDir(Env({{"XDG_DATA_HOME", "/x"}, {"HOME", "/home/p"}})), "/x/quenmora");
  EXPECT_EQ(DefaultSaveDir(Env({{"XDG_DATA_HOME", ""}, {"HOME", "/home/p"}})),
            "/home/p/.local/share/quenmora");
}

TEST(AppOptions, SystemLanguageIsJapaneseOnlyWhenTheFirstSetLocaleSaysSo) {
  struct Case {
    std::map<std::string, std::string> env;
    const char* lang;
  };
  // LC_ALL goes before LC_MESSAGES and that before LANG; the first with a value decides alone.
  // With LC_ALL en_US and LC_MESSAGES ja_JP the answer is en.
  const Case cases[] = {
      {{}, "en"},
      {{{"LANG", "ja_JP.UTF-8"}}, "ja"},
      {{{"LANG", "en_GB.UTF-8"}}, "en"},
      {{{"LANG", "C"}}, "en"},
      {{{"LC_MESSAGES", "ja_JP"}, {"LANG", "en_US"}}, "ja"},
      {{{"LC_ALL", "en_US"}, {"LC_MESSAGES", "ja_JP"}}, "en"},
      {{{"LC_ALL", ""}, {"LANG", "ja"}}, "ja"},  // an empty variable counts as unset
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SystemLanguage(Env(c.env)), c.lang);
    EXPECT_EQ(ParseOptions({}, Env(c.env), kPackaged).options.lang, c.lang);
  }
  // --lang wins over the system.
  EXPECT_EQ(ParseOptions({"--lang", "en"}, Env({{"LANG", "ja_JP"}}), kPackaged).options.lang, "en");
}

TEST(AppOptions, BadCommandLinesNameTheProblem) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  const Case cases[] = {
      {{"--fullscreen"}, "unknown option \"--fullscreen\""},
      {{"Demo"}, "unknown option \"Demo\""},
      {{"--scene"}, "option --scene needs a value"},
      {{"--headless", "--script"}, "option --script needs a value"},
      {{"--servers"}, "option --servers needs a value"},
      {{"--servers", ""}, "option --servers needs a value"},
      {{"--lang", "fr"}, "--lang must be en or ja, got \"fr\""},
      {{"--frames", "ten"}, "--frames must be a whole number from 0, got \"ten\""},
      {{"--frames", "-3"}, "--frames must be a whole number from 0"},
      {{"--frames", "10", "--script", "a.txt"}, "--frames and --script cannot be combined"},
  };
  for (const Case& c : cases) {
    const ParsedOptions p = ParseOptions(c.args, Env({}), kPackaged);
    // Matches a fragment, so a case may leave off the end of the message, as the one for -3 does.
    // Printing args[0] means a case needs at least one argument.
    EXPECT_NE(p.error.find(c.error), std::string::npos) << c.args[0] << " gave: " << p.error;
  }
}

}  // namespace
}  // namespace qm
