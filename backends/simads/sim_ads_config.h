// The simulated ad network's settings (content/config/ads.yaml): the fill of each full-screen
// kind, the load delay, the reward, the error codes, and the window's timings. Reading checks
// every value and names the file and line of a bad one; it does not touch the network itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qm {

enum class SimAdKind { Rewarded = 0, Interstitial = 1 };

// What a load or show of one kind does.
enum class SimFill {
  Ready,     // a load succeeds after the load delay
  None,      // loads fail with the no-fill code
  FailLoad,  // loads fail with the load error code
  FailShow,  // loads succeed, shows fail with the display error code
};

// "ready", "none", "fail-load", "fail-show"; nullopt for anything else.
std::optional<SimFill> ParseSimFill(std::string_view word);
std::string_view SimFillName(SimFill fill);
// "rewarded", "interstitial"; nullopt for anything else.
std::optional<SimAdKind> ParseSimAdKind(std::string_view word);

struct SimAdsConfig {
  SimFill rewarded_fill = SimFill::Ready;
  SimFill interstitial_fill = SimFill::Ready;
  // Seconds of game time a load takes (0: answered on the next update).
  double load_delay = 0.5;
  std::string reward_label = "coins";
  int reward_amount = 1;
  // Whether the reward event comes after the hidden event (some networks send it on close).
  bool reward_after_hidden = false;
  int no_fill_code = 204;
  int load_error_code = -1;
  int display_error_code = -23;
  // The window: seconds before the interstitial's close button shows, and the rewarded countdown.
  double interstitial_close_delay = 3;
  double rewarded_countdown = 15;
};

// Reads the settings from YAML text; every key is optional. On a bad document or value returns
// nullopt and sets `error` to "FILE:LINE: what is wrong".
std::optional<SimAdsConfig> ParseSimAdsConfig(const std::string& text, const std::string& file,
                                              std::string* error);
// Reads the file; a missing or unreadable file is an error too.
std::optional<SimAdsConfig> LoadSimAdsConfig(const std::string& path, std::string* error);

}  // namespace qm
