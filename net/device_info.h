// Display facts of the device (density ratios, the tablet flag), kept in the preference store,
// and the device-name and density look-up tables. Set up on first use for the run; the tablet
// flag is the host's judgement of its screen. It changes nothing on the screen itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace qm {

class Engine;

struct DeviceFacts {
  int32_t Dpi = 0;
  float DpiRatio = 0;
  float WebDpiRatio = 0;
  bool IsTablet = false;
  int32_t GetAndroidAPILevel = 0;
  std::string GetAndroidType;
  std::string GetiPhoneType;
};

class DeviceInfo {
 public:
  // The facts, set up on first use: the ratios 0.5 and 2.0 and the host's tablet judgement are
  // written to "DpiRatio", "WebDpiRatio" and "istablet", "Dpi" is read if present, and the three
  // are read back from the preferences.
  static const DeviceFacts& Get(Engine& engine);
  // Forgets the facts (the next Get sets them up again).
  static void Reset();

  // The marketing name of an Apple hardware id; "iPhone4(Unknown)" for any other.
  static std::string_view AppleDeviceType(std::string_view type);
  // DpiRatio and WebDpiRatio for a screen density (dots per inch class); 1 and 1 for others.
  static std::pair<float, float> AndroidRatio(int densitydpi);
  // Sets the facts' DpiRatio and WebDpiRatio from AndroidRatio (after setting them up).
  static void GetAndroidRatio(Engine& engine, int densitydpi);
  static void GetSystemInfo() {}
};

}  // namespace qm
