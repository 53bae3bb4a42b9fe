// The command line of one run and the defaults it falls back on (save folder, language, content
// folder). Parsing only reads the arguments and the environment it is given; it creates nothing.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qm {

struct AppOptions {
  bool headless = false;
  bool help = false;
  bool verbose = false;
  bool check_content = false;
  bool offline = false;                // the host reports no network
  std::string scene;                   // empty: the app's first scene
  std::filesystem::path save_dir;      // filled with the default when not given
  std::string lang;                    // "en" or "ja"; filled from the system when not given
  std::filesystem::path content_dir;   // filled with the packaged content when not given
  std::filesystem::path script;        // empty: no script
  std::optional<int> frames;           // headless without a script: frames to run
  std::filesystem::path servers_file;  // empty: the hosts of the service configuration
};

// Reads an environment variable; nullopt when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;
EnvLookup ProcessEnv();

struct ParsedOptions {
  AppOptions options;
  std::string error;  // non-empty: the command line is wrong (exit status 2)
};

// Parses the arguments after the program name. Defaults come from `env` and `packaged_content`.
ParsedOptions ParseOptions(const std::vector<std::string>& args, const EnvLookup& env,
                           const std::filesystem::path& packaged_content);

// "ja" when the first set one of LC_ALL, LC_MESSAGES, LANG starts with "ja"; "en" otherwise.
std::string SystemLanguage(const EnvLookup& env);
// $XDG_DATA_HOME/quenmora, else $HOME/.local/share/quenmora, else ./quenmora-data.
std::filesystem::path DefaultSaveDir(const EnvLookup& env);

std::string UsageText();

}  // namespace qm
