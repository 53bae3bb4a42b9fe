/*
 * Keeps one set of display facts for the whole process and offers two look-up tables beside it.
 * Get fills the shared facts through SetUp, which combines the host's tablet judgement with the
 * preference store, and later calls return the same object until Reset empties it. GetAndroidRatio
 * changes the ratios of that object in place.
 */
#include "net/device_info.h"

#include <optional>

#include "engine/engine.h"
#include "persistence/save_keys.h"

namespace qm {

namespace {

std::optional<DeviceFacts>& Shared() {
  static std::optional<DeviceFacts> facts;
  return facts;
}

DeviceFacts SetUp(Engine& engine) {
  DeviceFacts f;
  f.GetAndroidAPILevel = 0;
  f.GetiPhoneType = "iPhone4S";
  const Platform& p = engine.platform();
  f.IsTablet = p.host ? p.host->IsTablet() : false;
  // Without a store the facts get the same ratios directly, and the tablet flag stays as the host
  // gave it.
  if (!p.prefs) {
    f.DpiRatio = 0.5f;
    f.WebDpiRatio = 2.0f;
    return f;
  }
  PreferenceStore& prefs = *p.prefs;
  if (!(f.DpiRatio > 0)) {
    keys::Write(prefs, keys::kDpiRatio, 0.5f);
    keys::Write(prefs, keys::kWebDpiRatio, 2.0f);
    keys::Write(prefs, keys::kIsTablet, f.IsTablet ? keys::kTrue : keys::kFalse);
  }
  // Dpi is read but not written here, so it stays 0 when the store has no value.
  if (std::optional<int32_t> dpi = keys::ReadIfPresent(prefs, keys::kDpi)) f.Dpi = *dpi;
  f.DpiRatio = keys::Read(prefs, keys::kDpiRatio);
  f.WebDpiRatio = keys::Read(prefs, keys::kWebDpiRatio);
  f.IsTablet = keys::Read(prefs, keys::kIsTablet) == keys::kTrue;
  return f;
}

}  // namespace

// The reference points into the shared object: it shows later changes by GetAndroidRatio and must
// not be used after Reset.
const DeviceFacts& DeviceInfo::Get(Engine& engine) {
  std::optional<DeviceFacts>& facts = Shared();
  if (!facts) facts = SetUp(engine);
  return *facts;
}

void DeviceInfo::Reset() {
  Shared().reset();
}

std::string_view DeviceInfo::AppleDeviceType(std::string_view type) {
  struct Row {
    std::initializer_list<std::string_view> ids;
    std::string_view name;
  };
  static const Row kRows[] = {
      {{"iPhone4,1"}, "iPhone4S"},
      {{"iPhone5,1", "iPhone5,2"}, "iPhone5"},
      {{"iPhone5,3", "iPhone5,4"}, "iPhone5c"},
      {{"iPhone6,1", "iPhone6,2"}, "iPhone5s"},
      {{"iPhone7,1"}, "iPhone6 Plus"},
      {{"iPhone7,2"}, "iPhone6"},
      {{"iPhone8,1"}, "iPhone6s"},
      {{"iPhone8,2"}, "iPhone6s Plus"},
      {{"iPad1,1"}, "iPad"},
      {{"iPad2,1", "iPad2,3", "iPad2,4"}, "iPad2"},
      {{"iPad2,5", "iPad2,6", "iPad2,7"}, "iPad mini"},
      {{"iPad3,1", "iPad3,2", "iPad3,3"}, "iPad 3rd"},
      {{"iPad3,4", "iPad3,5", "iPad3,6"}, "iPad 4th"},
      {{"iPad4,1", "iPad4,2", "iPad4,3"}, "iPad Air"},
      {{"iPad4,4", "iPad4,5", "iPad4,6"}, "iPad mini2"},
      {{"iPad4,7", "iPad4,8", "iPad4,9"}, "iPad mini3"},
      {{"iPad5,1", "iPad5,2"}, "iPad mini4"},
      {{"iPad5,3", "iPad5,4"}, "iPad Air2"},
      {{"iPad6,7", "iPad6,8"}, "iPad Pro"},
  };
  // Ids must match exactly, case included. The names are string literals, so the returned view
  // stays valid.
  for (const Row& row : kRows)
    for (std::string_view id : row.ids)
      if (id == type) return row.name;
  return "iPhone4(Unknown)";
}

// The pairs are roughly 160/density and density/160: 240 gives 0.666 and 1.5. Nothing is
// interpolated, so 200 gets 1 and 1.
std::pair<float, float> DeviceInfo::AndroidRatio(int densitydpi) {
  switch (densitydpi) {
    case 120:
      return {1.333f, 0.75f};
    case 240:
      return {0.666f, 1.5f};
    case 320:
      return {0.5f, 2.0f};
    case 480:
      return {0.333f, 3.0f};
    case 640:
      return {0.25f, 4.0f};
    default:
      return {1.0f, 1.0f};
  }
}

void DeviceInfo::GetAndroidRatio(Engine& engine, int densitydpi) {
  // Called for its effect: Shared() may be empty, and the writes below need a value in it. They do
  // not reach the preferences, so Reset loses them.
  Get(engine);
  const auto [dpi_ratio, web_ratio] = AndroidRatio(densitydpi);
  Shared()->DpiRatio = dpi_ratio;
  Shared()->WebDpiRatio = web_ratio;
}

}  // namespace qm
