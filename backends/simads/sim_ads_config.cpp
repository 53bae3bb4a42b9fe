/*
 * Turns YAML text into a SimAdsConfig, or into nullopt with a message at the first thing that is
 * wrong. LoadSimAdsConfig reads a file and hands its text to ParseSimAdsConfig, which checks the
 * YAML limits, lets yaml-cpp build the tree, then passes each key's value to a Reader check. The
 * result starts from the struct's defaults, so a key left out keeps its default, and a partly
 * filled result is dropped on failure.
 */
#include "backends/simads/sim_ads_config.h"

#include <fmt/format.h>
#include <yaml-cpp/yaml.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "persistence/yaml_limits.h"

namespace qm {

namespace {

// Read in both directions, by ParseSimFill and SimFillName. A new fill needs a row here and its
// word in the message of Reader::Fill, which lists them by hand.
constexpr std::pair<std::string_view, SimFill> kFills[] = {
    {"ready", SimFill::Ready},
    {"none", SimFill::None},
    {"fail-load", SimFill::FailLoad},
    {"fail-show", SimFill::FailShow},
};

// Holds the caller's file name by reference and the error by pointer, so it must not outlive the
// parse call. A failed check has already set the message, and the caller only passes the false on.
struct Reader {
  const std::string& file;
  std::string* error;

  // Always returns false so that a check can report and fail in one statement. yaml-cpp counts
  // lines from 0, hence the + 1. A null error drops the message but still fails.
  bool Fail(const YAML::Node& n, const std::string& what) {
    if (error) *error = fmt::format("{}:{}: {}", file, n.Mark().line + 1, what);
    return false;
  }
  // Called first by the typed checks, so a list or map gets this message. A key with nothing after
  // its colon is null, not scalar, and fails here too.
  bool Scalar(const YAML::Node& n, const std::string& key) {
    if (n.IsScalar()) return true;
    return Fail(n, fmt::format("'{}' must be a single value", key));
  }
  bool Seconds(const YAML::Node& n, const std::string& key, double max, double* out) {
    if (!Scalar(n, key)) return false;
    double v;
    // YAML can spell .nan and .inf. A NaN is neither below 0 nor above max, so the range test
    // alone would let it through. Both bounds are allowed.
    if (!YAML::convert<double>::decode(n, v) || !std::isfinite(v) || v < 0 || v > max)
      return Fail(n, fmt::format("'{}' must be a number of seconds from 0 to {}, not '{}'", key,
                                 max, n.Scalar()));
    *out = v;
    return true;
  }
  bool Int(const YAML::Node& n, const std::string& key, int min, int max, int* out) {
    if (!Scalar(n, key)) return false;
    long long v;
    // Decoded as long long so the range is tested before narrowing: 3000000000 is refused here
    // instead of being squeezed into an int.
    if (!YAML::convert<long long>::decode(n, v) || v < min || v > max)
      return Fail(n, fmt::format("'{}' must be a whole number from {} to {}, not '{}'", key, min,
                                 max, n.Scalar()));
    *out = static_cast<int>(v);
    return true;
  }
  bool Bool(const YAML::Node& n, const std::string& key, bool* out) {
    if (!Scalar(n, key)) return false;
    if (!YAML::convert<bool>::decode(n, *out))
      return Fail(n, fmt::format("'{}' must be true or false, not '{}'", key, n.Scalar()));
    return true;
  }
  bool Fill(const YAML::Node& n, const std::string& key, SimFill* out) {
    if (!Scalar(n, key)) return false;
    auto f = ParseSimFill(n.Scalar());
    if (!f)
      return Fail(n, fmt::format("'{}' must be ready, none, fail-load or fail-show, not '{}'", key,
                                 n.Scalar()));
    *out = *f;
    return true;
  }
};

}  // namespace

std::optional<SimFill> ParseSimFill(std::string_view word) {
  // The match is exact, so "Ready" is not accepted for "ready".
  for (auto& [name, fill] : kFills)
    if (name == word) return fill;
  return std::nullopt;
}

std::string_view SimFillName(SimFill fill) {
  for (auto& [name, f] : kFills)
    if (f == fill) return name;
  return "?";
}

std::optional<SimAdKind> ParseSimAdKind(std::string_view word) {
  if (word == "rewarded") return SimAdKind::Rewarded;
  if (word == "interstitial") return SimAdKind::Interstitial;
  return std::nullopt;
}

std::optional<SimAdsConfig> ParseSimAdsConfig(const std::string& text, const std::string& file,
                                              std::string* error) {
  // yaml-cpp recurses once a level and copies every alias: the file's depth and aliases first.
  if (const std::optional<YamlRefusal> refusal = CheckYamlLimits(text)) {
    // A refusal with no positive line number is reported with the file name alone.
    if (error)
      *error = refusal->line > 0 ? fmt::format("{}:{}: {}", file, refusal->line, refusal->message)
                                 : fmt::format("{}: {}", file, refusal->message);
    return std::nullopt;
  }
  YAML::Node root;
  try {
    root = YAML::Load(text);
  } catch (const YAML::Exception& e) {
    if (error) *error = fmt::format("{}:{}: {}", file, e.mark.line + 1, e.msg);
    return std::nullopt;
  }
  SimAdsConfig c;
  // An empty document, or one holding only comments, has a null root and yields the defaults. This
  // has to precede the mapping test, which would reject it.
  if (root.IsNull()) return c;
  Reader r{file, error};
  if (!root.IsMap()) {
    r.Fail(root, "the ad settings must be a mapping of names to values");
    return std::nullopt;
  }
  // Stops at the first bad entry. An unknown key is an error at the key's own line, so a misspelt
  // setting cannot pass unnoticed as a default.
  for (const auto& kv : root) {
    const std::string key = kv.first.Scalar();
    const YAML::Node& v = kv.second;
    bool ok;
    if (key == "rewarded")
      ok = r.Fill(v, key, &c.rewarded_fill);
    else if (key == "interstitial")
      ok = r.Fill(v, key, &c.interstitial_fill);
    else if (key == "load_delay")
      ok = r.Seconds(v, key, 60, &c.load_delay);
    else if (key == "reward_label") {
      // Takes the scalar's text as it is: reward_label: 5 gives "5".
      ok = r.Scalar(v, key);
      if (ok && v.Scalar().empty()) ok = r.Fail(v, "'reward_label' must not be empty");
      if (ok) c.reward_label = v.Scalar();
    } else if (key == "reward_amount")
      ok = r.Int(v, key, 1, 1000000, &c.reward_amount);
    else if (key == "reward_after_hidden")
      ok = r.Bool(v, key, &c.reward_after_hidden);
    else if (key == "no_fill_code")
      ok = r.Int(v, key, -100000, 100000, &c.no_fill_code);
    else if (key == "load_error_code")
      ok = r.Int(v, key, -100000, 100000, &c.load_error_code);
    else if (key == "display_error_code")
      ok = r.Int(v, key, -100000, 100000, &c.display_error_code);
    else if (key == "interstitial_close_delay")
      ok = r.Seconds(v, key, 60, &c.interstitial_close_delay);
    else if (key == "rewarded_countdown") {
      // Seconds accepts from 0, so the lower bound is a second step: 0.5 passes the first check
      // and fails the next, leaving 1 to 120.
      ok = r.Seconds(v, key, 120, &c.rewarded_countdown);
      if (ok && c.rewarded_countdown < 1)
        ok = r.Fail(v, "'rewarded_countdown' must be at least 1 second");
    } else
      ok = r.Fail(kv.first, fmt::format("unknown ad setting '{}'", key));
    if (!ok) return std::nullopt;
  }
  return c;
}

std::optional<SimAdsConfig> LoadSimAdsConfig(const std::string& path, std::string* error) {
  // Binary mode hands the bytes to the parser without newline translation.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = fmt::format("{}: cannot be read", path);
    return std::nullopt;
  }
  std::stringstream s;
  s << in.rdbuf();
  return ParseSimAdsConfig(s.str(), path, error);
}

}  // namespace qm
