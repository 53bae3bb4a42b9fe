/*
 * Turns the command line into one options record and works out defaults from an environment lookup
 * passed in as a function, so the parser itself never touches the process environment.
 * ParseOptions walks the arguments once, stops at the first mistake with a message in `error`, and
 * fills the save folder, language and content folder last, only where no option gave them. A
 * caller must therefore look at `error` before it relies on the options.
 */
#include "app/options.h"

#include <fmt/format.h>

#include <charconv>
#include <cstdlib>

namespace qm {

EnvLookup ProcessEnv() {
  return [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
  };
}

std::string SystemLanguage(const EnvLookup& env) {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const std::optional<std::string> v = env(var);
    // An empty variable counts as unset and the search goes on, but the first one with text
    // decides alone: LC_ALL=C gives "en" even when LANG is ja_JP.UTF-8.
    if (!v || v->empty()) continue;
    return v->starts_with("ja") ? "ja" : "en";
  }
  return "en";
}

std::filesystem::path DefaultSaveDir(const EnvLookup& env) {
  // The test for an empty value matters: joining the folder name to an empty path would give a
  // path relative to the current folder.
  if (auto xdg = env("XDG_DATA_HOME"); xdg && !xdg->empty())
    return std::filesystem::path(*xdg) / "quenmora";
  if (auto home = env("HOME"); home && !home->empty())
    return std::filesystem::path(*home) / ".local" / "share" / "quenmora";
  return std::filesystem::path("quenmora-data");
}

std::string UsageText() {
  return "usage: quenmora [--headless] [options]\n"
         "  (no --headless)     play in a window: mouse or touch; Esc/Backspace back or close,\n"
         "                      Space/Enter tap, arrow keys move, F11 or Alt+Enter full screen,\n"
         "                      F1 debug overlay\n"
         "  --headless          run without a window on a fixed 60 Hz clock\n"
         "  --scene NAME        start in that scene (default: the app's first scene)\n"
         "  --save DIR          folder of the save (default: $XDG_DATA_HOME/quenmora or\n"
         "                      ~/.local/share/quenmora)\n"
         "  --lang en|ja        language of the texts (default: the system language)\n"
         "  --content DIR       the content folder (default: the packaged content)\n"
         "  --script FILE       play a walkthrough script; exit 0 passed, 1 failed, 2 malformed\n"
         "  --frames N          without a script: run N frames, then exit (headless default\n"
         "                      600); in a window, also says when the first is presented\n"
         "  --servers FILE      talk to the servers a YAML file names: app_host, content_host,\n"
         "                      fallback_host (\"host\" or \"host:port\") and ca_file (the PEM\n"
         "                      authorities to trust, relative to the file's folder)\n"
         "  --offline           the device reports no network\n"
         "  --check-content     check every scene file, print every problem, exit 1 if any\n"
         "  --verbose           show informational log lines\n"
         "  --help              show this text\n";
}

ParsedOptions ParseOptions(const std::vector<std::string>& args, const EnvLookup& env,
                           const std::filesystem::path& packaged_content) {
  ParsedOptions r;
  AppOptions& o = r.options;
  bool have_save = false, have_lang = false, have_content = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the argument after the option and moves `i` onto it, so the loop does not read it
    // again as an option. `a` stays bound to the option itself, which keeps the message right. A
    // missing or empty value sets the error, and the caller must then return.
    auto value = [&](std::string* out) -> bool {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        r.error = fmt::format("option {} needs a value", a);
        return false;
      }
      *out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--verbose") {
      o.verbose = true;
    } else if (a == "--check-content") {
      o.check_content = true;
    } else if (a == "--offline") {
      o.offline = true;
    } else if (a == "--servers") {
      if (!value(&v)) return r;
      o.servers_file = v;
    } else if (a == "--scene") {
      if (!value(&o.scene)) return r;
    } else if (a == "--save") {
      if (!value(&v)) return r;
      o.save_dir = v;
      have_save = true;
    } else if (a == "--lang") {
      if (!value(&o.lang)) return r;
      if (o.lang != "en" && o.lang != "ja") {
        r.error = fmt::format("--lang must be en or ja, got \"{}\"", o.lang);
        return r;
      }
      have_lang = true;
    } else if (a == "--content") {
      if (!value(&v)) return r;
      o.content_dir = v;
      have_content = true;
    } else if (a == "--script") {
      if (!value(&v)) return r;
      o.script = v;
    } else if (a == "--frames") {
      if (!value(&v)) return r;
      int n = 0;
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
      // The number must use up the whole text: "12x" stops at the x and is refused, "-1" fails the
      // range test, and a number too large for int comes back as an error code. 0 is accepted.
      if (ec != std::errc() || p != v.data() + v.size() || n < 0) {
        r.error = fmt::format("--frames must be a whole number from 0, got \"{}\"", v);
        return r;
      }
      o.frames = n;
    } else {
      r.error = fmt::format("unknown option \"{}\" (see --help)", a);
      return r;
    }
  }
  // Checked after the loop so that the order of the two options does not matter. `frames` is
  // tested for being given, not for its value, so --frames 0 with a script is refused as well.
  if (o.frames && !o.script.empty()) {
    r.error = "--frames and --script cannot be combined: a script decides how long it runs";
    return r;
  }
  // The flags record what was given, so the environment is asked only for what is still open. The
  // early returns above leave these fields without their defaults.
  if (!have_save) o.save_dir = DefaultSaveDir(env);
  if (!have_lang) o.lang = SystemLanguage(env);
  if (!have_content) o.content_dir = packaged_content;
  return r;
}

}  // namespace qm
