// The ad configuration records: the banner type's text, decoding by field name (missing fields
// keep their defaults, wrong types and unknown enumeration numbers fail), and the configured
// address pair.
#include "addata/ad_records.h"

#include <gtest/gtest.h>

#include "addata/crew_data.h"

namespace qm {
namespace {

// Types 2 to 11 read as "other" followed by the type less one, so 2 gives "other1" and 11 gives
// "other10". The cases 12 and -1 sit just outside the named range on either side and give an empty
// text instead of failing.
TEST(AdRecords, BannerTypeText) {
  struct Case {
    int32_t type;
    const char* text;
  };
  const Case cases[] = {{0, "normal"},   {1, "upscreen"}, {2, "other1"}, {7, "other6"},
                        {11, "other10"}, {12, ""},        {-1, ""}};
  for (const Case& c : cases) {
    BannerData b;
    b.type = c.type;
    EXPECT_EQ(b.Type(), c.text) << c.type;
  }
}

TEST(AdRecords, DecodingByFieldName) {
  // The "unknown" key must be ignored, and "topbanners" is left out on purpose so that its list
  // stays empty.
  const auto web = nlohmann::json::parse(R"({
    "bottombanners": [{"calltag": "Stage", "point": 3, "size": 1, "type": 4}],
    "rectangles": [{"calltag": "Clear"}],
    "unknown": true})")
                       .get<WebViewData>();
  EXPECT_TRUE(web.topbanners.empty());
  ASSERT_EQ(web.bottombanners.size(), 1u);
  // The numbers map straight to enumerators: point 3 is BOTTOM_CENTER_HALF and size 1 is
  // SIZE_320x100.
  EXPECT_EQ(web.bottombanners[0],
            (BannerData{"Stage", BannerPoint::BOTTOM_CENTER_HALF, BannerSize::SIZE_320x100, 4}));
  EXPECT_EQ(web.rectangles[0],
            (BannerData{"Clear", BannerPoint::TOP_CENTER, BannerSize::SIZE_320x50, 0}));

  EXPECT_EQ(nlohmann::json::parse(R"({"left": 1.5, "bottom": 2})").get<ViewMargin>(),
            (ViewMargin{1.5f, 0, 0, 2}));
  EXPECT_EQ(nlohmann::json::parse(R"({"left": 1, "top": 2, "right": 3, "bottom": 4})")
                .get<WebViewMargin>(),
            WebViewMargin(1, 2, 3, 4));
  const auto pair =
      nlohmann::json::parse(R"({"key": "rate", "value": [1, "a"]})").get<TwoDataObj>();
  EXPECT_EQ(pair.key, "rate");
  EXPECT_EQ(pair.value, nlohmann::json::parse(R"([1, "a"])"));

  // In order: a point and a size outside their enumerations, text where a number belongs, a number
  // where text belongs, an object in place of a list, and a list as the root.
  for (const char* bad :
       {R"({"bottombanners": [{"point": 5}]})", R"({"bottombanners": [{"size": -1}]})",
        R"({"bottombanners": [{"point": "TOP_CENTER"}]})", R"({"bottombanners": [{"calltag": 3}]})",
        R"({"rectangles": {}})", R"([])"})
    EXPECT_ANY_THROW((void)nlohmann::json::parse(bad).get<WebViewData>()) << bad;
}

TEST(CrewData, OnlyWebAddressesAreAvailable) {
  struct Case {
    const char* address;
    bool available;
  };
  const Case cases[] = {{"https://example.com/app", true}, {"http://example.com", true},
                        {"HTTPS://example.com", true},     {"", false},
                        {"ftp://example.com", false},      {"javascript:alert('https://x')", false},
                        {"market://details?id=x", false}};
  for (const Case& c : cases) {
    CrewData d;
    d.and_ = c.address;
    // A good iOS address is present in each case, so a false result shows that it is not used as a
    // fallback for and_.
    d.ios = "https://example.com/ios";
    EXPECT_EQ(d.IsAvailability(), c.available) << c.address;
    EXPECT_EQ(d.URL(), c.address);
  }
}

}  // namespace
}  // namespace qm
