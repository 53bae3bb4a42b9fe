// Device facts: the Apple device names and density ratios tables, and the set-up that writes the
// ratios and the host's tablet judgement to the preferences and reads them back.
#include "net/device_info.h"

#include <gtest/gtest.h>

#include "backends/headless/headless_audio.h"
#include "backends/headless/headless_services.h"
#include "backends/headless/memory_prefs.h"
#include "engine/engine.h"
#include "persistence/save_keys.h"

namespace qm {
namespace {

// Look-up is exact and case counts: "iphone4,1" and the empty string get the same fallback name as
// "iPad2,2", an iPad id without an entry, so the fallback does not mean that the device is a
// phone.
TEST(DeviceInfoTest, AppleDeviceNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"iPhone4,1", "iPhone4S"},     {"iPhone5,2", "iPhone5"},
      {"iPhone5,3", "iPhone5c"},     {"iPhone6,2", "iPhone5s"},
      {"iPhone7,1", "iPhone6 Plus"}, {"iPhone7,2", "iPhone6"},
      {"iPhone8,1", "iPhone6s"},     {"iPhone8,2", "iPhone6s Plus"},
      {"iPad1,1", "iPad"},           {"iPad2,4", "iPad2"},
      {"iPad2,5", "iPad mini"},      {"iPad3,3", "iPad 3rd"},
      {"iPad3,4", "iPad 4th"},       {"iPad4,2", "iPad Air"},
      {"iPad4,6", "iPad mini2"},     {"iPad4,9", "iPad mini3"},
      {"iPad5,1", "iPad mini4"},     {"iPad5,4", "iPad Air2"},
      {"iPad6,8", "iPad Pro"},       {"iPad2,2", "iPhone4(Unknown)"},
      {"", "iPhone4(Unknown)"},      {"iphone4,1", "iPhone4(Unknown)"},
  };
  for (const auto& [id, name] : cases) EXPECT_EQ(DeviceInfo::AppleDeviceType(id), name) << id;
}

TEST(DeviceInfoTest, AndroidDensityRatios) {
  struct Case {
    int dpi;
    float ratio, web;
  };
  // The first number is 160 / dpi cut, not rounded, to three decimals (160 / 240 gives 0.666), and
  // the second is dpi / 160 (240 gives 1.5). A ratio computed at full precision would fail the
  // comparison. A dpi of 0 gives 1 and 1, like 160.
  for (const Case& c :
       {Case{120, 1.333f, 0.75f}, Case{240, 0.666f, 1.5f}, Case{320, 0.5f, 2.0f},
        Case{480, 0.333f, 3.0f}, Case{640, 0.25f, 4.0f}, Case{160, 1, 1}, Case{0, 1, 1}}) {
    const auto [ratio, web] = DeviceInfo::AndroidRatio(c.dpi);
    EXPECT_FLOAT_EQ(ratio, c.ratio) << c.dpi;
    EXPECT_FLOAT_EQ(web, c.web) << c.dpi;
  }
}

// DeviceInfo keeps its facts in static state, so the rig clears them on both sides of a test. The
// engine holds pointers to the three services, which are declared before it and so outlive it.
struct DeviceRig {
  HeadlessAudio audio;
  MemoryPrefs prefs;
  HeadlessHost host;
  Engine engine{Platform{.audio = &audio, .prefs = &prefs, .host = &host}};
  DeviceRig() { DeviceInfo::Reset(); }
  ~DeviceRig() { DeviceInfo::Reset(); }
};

TEST(DeviceInfoTest, FirstUseWritesTheRatiosAndTheHostsTabletJudgement) {
  for (const bool tablet : {false, true}) {
    DeviceRig rig;
    // The screen size has to be in place before the first Get, because that call does the set-up
    // and stores the judgement.
    rig.host.MutableFacts().screen_size = tablet ? Vec2{1536, 2048} : Vec2{1080, 1920};
    const DeviceFacts& f = DeviceInfo::Get(rig.engine);
    EXPECT_FLOAT_EQ(f.DpiRatio, 0.5f);
    EXPECT_FLOAT_EQ(f.WebDpiRatio, 2.0f);
    EXPECT_EQ(f.IsTablet, tablet);
    // No "Dpi" preference is stored, so Dpi stays 0. The ratios above are still the pair for 320,
    // not the 1 and 1 that AndroidRatio gives for 0, so they do not follow from this field.
    EXPECT_EQ(f.Dpi, 0);
    EXPECT_EQ(f.GetAndroidAPILevel, 0);
    EXPECT_EQ(f.GetiPhoneType, "iPhone4S");
    EXPECT_FLOAT_EQ(keys::Read(rig.prefs, keys::kDpiRatio), 0.5f);
    EXPECT_FLOAT_EQ(keys::Read(rig.prefs, keys::kWebDpiRatio), 2.0f);
    EXPECT_EQ(keys::Read(rig.prefs, keys::kIsTablet), tablet ? "true" : "false");
  }
}

TEST(DeviceInfoTest, TheDpiPreferenceIsReadWhenPresentAndRatiosCanBeSet) {
  DeviceRig rig;
  rig.prefs.SetInt("Dpi", 326);
  EXPECT_EQ(DeviceInfo::Get(rig.engine).Dpi, 326);
  // This changes the facts already held: the Get calls after it return the pair for 480 instead of
  // setting up afresh.
  DeviceInfo::GetAndroidRatio(rig.engine, 480);
  EXPECT_FLOAT_EQ(DeviceInfo::Get(rig.engine).DpiRatio, 0.333f);
  EXPECT_FLOAT_EQ(DeviceInfo::Get(rig.engine).WebDpiRatio, 3.0f);
}

}  // namespace
}  // namespace qm
