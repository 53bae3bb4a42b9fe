// The records of the ad configuration files (banner tags, web-view banners, margins, key-value
// pairs) and their enumerations, read from JSON by field name. A missing field keeps its default;
// a field of the wrong type is a decoding failure. They hold data only.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace qm {

enum class BannerPoint : int32_t {
  TOP_CENTER,
  TOP_CENTER_HALF,
  MIDDLE_CENTER,
  BOTTOM_CENTER_HALF,
  BOTTOM_CENTER,
};

enum class BannerSize : int32_t {
  SIZE_320x50,
  SIZE_320x100,
  SIZE_300x100,
  SIZE_300x250,
};

enum class SwitchType : int32_t { OFF, ON };

// Which scenes carry which kind of banner: lists of scene names.
struct BannerTagData {
  std::vector<std::string> tops, bottoms, upbottoms, rectans;
  friend bool operator==(const BannerTagData&, const BannerTagData&) = default;
};

struct BannerData {
  std::string calltag;
  BannerPoint point = BannerPoint::TOP_CENTER;
  BannerSize size = BannerSize::SIZE_320x50;
  int32_t type = 0;

  // "normal" (0), "upscreen" (1), "other1" to "other10" (2 to 11); "" for any other value.
  std::string Type() const;
  friend bool operator==(const BannerData&, const BannerData&) = default;
};

struct WebViewData {
  std::vector<BannerData> topbanners, bottombanners, up_bottombanners, rectangles;
  friend bool operator==(const WebViewData&, const WebViewData&) = default;
};

struct ViewMargin {
  float left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const ViewMargin&, const ViewMargin&) = default;
};

struct WebViewMargin {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  WebViewMargin() = default;
  WebViewMargin(int32_t l, int32_t t, int32_t r, int32_t b)
      : left(l), top(t), right(r), bottom(b) {}
  friend bool operator==(const WebViewMargin&, const WebViewMargin&) = default;
};

struct TwoDataObj {
  std::string key;
  nlohmann::json value;  // any JSON value
  friend bool operator==(const TwoDataObj&, const TwoDataObj&) = default;
};

// The enumerations are read from their numbers; a number outside the enumeration is a failure.
void from_json(const nlohmann::json& j, BannerPoint& v);
void from_json(const nlohmann::json& j, BannerSize& v);
void from_json(const nlohmann::json& j, SwitchType& v);
void from_json(const nlohmann::json& j, BannerTagData& v);
void from_json(const nlohmann::json& j, BannerData& v);
void from_json(const nlohmann::json& j, WebViewData& v);
void from_json(const nlohmann::json& j, ViewMargin& v);
void from_json(const nlohmann::json& j, WebViewMargin& v);
void from_json(const nlohmann::json& j, TwoDataObj& v);

}  // namespace qm
