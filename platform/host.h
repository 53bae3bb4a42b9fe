// Facts about the device the game runs on, and the one thing it can ask the device to do: open a
// web or mail address in the system's browser or mail app.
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

class Host {
 public:
  virtual ~Host() = default;
  virtual const HostFacts& Facts() const = 0;
  virtual HostFacts& MutableFacts() = 0;  // for tests and command-line overrides
  virtual void OpenUrl(std::string_view url) = 0;
};

}  // namespace qm
