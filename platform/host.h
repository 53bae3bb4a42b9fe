// Facts about the device the game runs on, and the one thing it can ask the device to do: open a
// web or mail address in the system's browser or mail app. Which addresses are fit to open is
// decided here too (IsOpenableAddress); the implementations open what they are given.
#pragma once

#include <string>
#include <string_view>

#include "engine/math.h"

namespace qm {

struct SafeArea {
  float x = 0, y = 0, width = 0, height = 0;  // pixels of the device screen
};

struct HostFacts {
  std::string system_language = "en";  // two-letter code
  bool network_reachable = true;
  Vec2 screen_size{1080, 1920};  // device pixels
  SafeArea safe_area{0, 0, 1080, 1920};
  float dpi = 160;
};

// Whether a screen of this size (either way up) is a tablet's: its shorter side is more than 0.6 of
// its longer one (4:3, 16:10), where a phone's is 9:16 or narrower. A desktop window is judged
// by its shape, so the game's phone-shaped window is a phone.
bool IsTabletShape(Vec2 screen_size);

// Whether `url` is an https address with a host name ("https://example.org/x"): the only kind of
// web address the game hands to the browser.
bool IsHttpsAddress(std::string_view url);

// Whether `url` is one well-formed mail address to write to: "mailto:" (any case), one address
// "name@host" (name: letters, digits and . _ + -, not starting or ending with a dot; host: names of
// letters, digits and '-' joined by dots, at least two), optionally "?" and header fields of
// letters, digits, "-._~", "=", "&" and %XX escapes. No second address, no spaces or controls.
bool IsMailAddress(std::string_view url);

// The address rule of everything the game hands to the device: an https address or a mail address.
bool IsOpenableAddress(std::string_view url);

class Host {
 public:
  virtual ~Host() = default;
  virtual const HostFacts& Facts() const = 0;
  virtual HostFacts& MutableFacts() = 0;  // for tests and command-line overrides
  virtual void OpenUrl(std::string_view url) = 0;
  // Whether the device is a tablet (by default: by the shape of its screen).
  virtual bool IsTablet() const { return IsTabletShape(Facts().screen_size); }
};

}  // namespace qm
