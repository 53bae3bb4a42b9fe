// Reads the service configuration (ServiceConfig) from its files: the committed placeholders in
// content/config/services.yaml, an untracked override file, and the --servers file. Every value is
// checked; a problem names the file and line. It reads files only: it opens no connection and
// writes nothing.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/options.h"
#include "loader/problems.h"
#include "platform/service_config.h"

namespace qm {

// The committed file, relative to the content folder: every key, placeholders only.
inline constexpr const char* kServicesFile = "config/services.yaml";

// Why `text` is not a server address of the form "host" or "host:port" (a host name, an IPv4
// address or a bracketed IPv6 address, and a port 1-65535); empty when it is one.
std::string HostPortProblem(std::string_view text);

// Reads a services file and sets in `config` the keys it names (others keep their value). An
// unknown or repeated key, a value of the wrong form or an unreadable file adds a problem naming
// `shown` (how the file is named in messages) and the line; false then, and `config` is unchanged.
// A relative ca_file is relative to the file's folder.
bool MergeServicesFile(const std::filesystem::path& file, const std::string& shown,
                       ServiceConfig* config, Problems* problems);

// Reads a --servers file: app_host, content_host and fallback_host (each required, non-empty) and
// ca_file (optional; empty or absent: the system's authorities). Sets those four values of
// `config`; false with problems (and `config` unchanged) when the file is wrong.
bool MergeServersFile(const std::filesystem::path& file, ServiceConfig* config, Problems* problems);

// The untracked override file: $QUENMORA_SERVICES when set (then it must exist), else
// $XDG_CONFIG_HOME/quenmora/services.yaml or ~/.config/quenmora/services.yaml when present.
// nullopt when there is none; a named file that does not exist adds a problem.
std::optional<std::filesystem::path> ServicesOverrideFile(const EnvLookup& env, Problems* problems);

// $XDG_CONFIG_HOME/quenmora, else $HOME/.config/quenmora; nullopt when neither is set.
std::optional<std::filesystem::path> UserConfigDir(const EnvLookup& env);

// The whole configuration of a run: the committed file of `content_dir`, then the override file,
// then `servers_file` when not empty. False with every problem found.
bool LoadServiceConfig(const std::filesystem::path& content_dir, const EnvLookup& env,
                       const std::filesystem::path& servers_file, ServiceConfig* out,
                       Problems* problems);

}  // namespace qm
