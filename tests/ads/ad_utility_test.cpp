// The ad switches read from the settings asset, and the shipped asset's own values.
#include "ads/ad_utility.h"

#include <gtest/gtest.h>

#include <string>

#include "ads_fixture.h"
#include "persistence/vorn_data.h"

namespace qm::test {
namespace {

// An empty value leaves its key out of the asset altogether, so "" in the cases below means a
// missing setting and not an empty one.
VornDataAsset Settings(const std::string& adenable, const std::string& rate,
                       const std::string& worldisad) {
  VornDataAsset a;
  for (auto [key, value] : {std::pair{"adenable", adenable}, std::pair{"vornadrate", rate},
                            std::pair{"worldisad", worldisad}})
    if (!value.empty())
      a.Add(Data(key, value, DEVICE_TYPE::ALL, LOAD_TYPE::ON, false, DATA_TYPE::APPLI));
  return a;
}

class AdUtilityTest : public ::testing::Test {
 protected:
  // The settings are reached through static calls, with no engine to own them, so each test puts
  // them back to keep its values from the next one.
  void TearDown() override { VornData::Configure({}); }
};

TEST_F(AdUtilityTest, AdsAreOnOnlyWhenTheSettingSaysAdon) {
  struct Case {
    std::string adenable;
    bool on;
  };
  // The comparison is exact: capitals or a trailing space count as off, and so does a missing key.
  for (const Case& c : {Case{"adon", true}, Case{"adoff", false}, Case{"ADON", false},
                        Case{"adon ", false}, Case{"", false}}) {
    SCOPED_TRACE(c.adenable);
    VornDataUtility::Adopt(Settings(c.adenable, "", ""));
    EXPECT_EQ(AdUtility::IsAd(), c.on);
  }
}

TEST_F(AdUtilityTest, TheInHouseRateIsTheSettingsInteger) {
  struct Case {
    std::string value;
    int32_t rate;
  };
  // Text that is no number and a missing key both give 0 instead of failing.
  for (const Case& c : {Case{"30", 30}, Case{"0", 0}, Case{"x", 0}, Case{"", 0}}) {
    SCOPED_TRACE(c.value);
    VornDataUtility::Adopt(Settings("adon", c.value, ""));
    EXPECT_EQ(AdUtility::VornAdRate(), c.rate);
  }
}

TEST_F(AdUtilityTest, JapanIsTheSystemLanguageOrTheWorldSwitchedOff) {
  struct Case {
    std::string language, worldisad;
    bool japan;
  };
  // Either condition is enough: "ja" wins even with the world on, and "off" wins for "en". "OFF"
  // does not match, so "de" stays false.
  for (const Case& c : {Case{"ja", "on", true}, Case{"ja", "", true}, Case{"en", "off", true},
                        Case{"en", "on", false}, Case{"en", "", false}, Case{"de", "OFF", false}}) {
    SCOPED_TRACE(c.language + "/" + c.worldisad);
    AdWorld w;
    // The language comes from the host's facts, so it must be set before IsJapan asks the engine.
    w.host.MutableFacts().system_language = c.language;
    VornDataUtility::Adopt(Settings("adon", "", c.worldisad));
    EXPECT_EQ(AdUtility::IsJapan(w.engine), c.japan);
  }
}

TEST_F(AdUtilityTest, TheShippedSettingsTurnAdsOn) {
  VornData::Configure(QM_CONTENT_DIR);
  EXPECT_TRUE(AdUtility::IsAd());
}

}  // namespace
}  // namespace qm::test
