/*
 * Decodes the ad records from JSON. The JSON library finds the from_json overloads by argument
 * type, so reading a WebViewData reaches BannerData and then its enumerations without explicit
 * calls. Read wraps each failure in the name of its field, so a message shows the path to the bad
 * value.
 */
#include "addata/ad_records.h"

#include <fmt/format.h>

#include <stdexcept>

namespace qm {

std::string BannerData::Type() const {
  if (type == 0) return "normal";
  if (type == 1) return "upscreen";
  if (type >= 2 && type <= 11) return fmt::format("other{}", type - 1);
  return "";
}

namespace {

// The record must be an object; each field present is read, a missing one keeps its value.
void RequireObject(const nlohmann::json& j, const char* record) {
  // Needed because `find` on an array or a number just reports no match, which would pass as a
  // record full of defaults.
  if (!j.is_object())
    throw std::invalid_argument(
        fmt::format("{}: a JSON object was expected, not {}", record, j.type_name()));
}

template <class T>
void Read(const nlohmann::json& j, const char* key, T& out) {
  const auto it = j.find(key);
  // An explicit null counts as missing.
  if (it == j.end() || it->is_null()) return;
  try {
    out = it->template get<T>();
  } catch (const std::exception& e) {
    // A size of 9 reads: field "size": BannerSize: 9 is not one of 0 to 3.
    throw std::invalid_argument(fmt::format("field \"{}\": {}", key, e.what()));
  }
}

template <class E>
void ReadEnum(const nlohmann::json& j, E& v, int32_t last, const char* name) {
  if (!j.is_number_integer())
    throw std::invalid_argument(fmt::format("{}: a whole number was expected", name));
  // Read as 64 bits so that the range test sees the real number; cut to 32 bits, 4294967296 would
  // pass as 0.
  const auto n = j.get<int64_t>();
  if (n < 0 || n > last)
    throw std::invalid_argument(fmt::format("{}: {} is not one of 0 to {}", name, n, last));
  v = static_cast<E>(n);
}

}  // namespace

void from_json(const nlohmann::json& j, BannerPoint& v) {
  // The bound is the last enumerator, so one added after it must be named here as well.
  ReadEnum(j, v, static_cast<int32_t>(BannerPoint::BOTTOM_CENTER), "BannerPoint");
}
void from_json(const nlohmann::json& j, BannerSize& v) {
  ReadEnum(j, v, static_cast<int32_t>(BannerSize::SIZE_300x250), "BannerSize");
}
void from_json(const nlohmann::json& j, SwitchType& v) {
  ReadEnum(j, v, static_cast<int32_t>(SwitchType::ON), "SwitchType");
}

void from_json(const nlohmann::json& j, BannerTagData& v) {
  RequireObject(j, "BannerTagData");
  Read(j, "tops", v.tops);
  Read(j, "bottoms", v.bottoms);
  Read(j, "upbottoms", v.upbottoms);
  Read(j, "rectans", v.rectans);
}

void from_json(const nlohmann::json& j, BannerData& v) {
  RequireObject(j, "BannerData");
  Read(j, "calltag", v.calltag);
  Read(j, "point", v.point);
  Read(j, "size", v.size);
  Read(j, "type", v.type);
}

void from_json(const nlohmann::json& j, WebViewData& v) {
  RequireObject(j, "WebViewData");
  Read(j, "topbanners", v.topbanners);
  Read(j, "bottombanners", v.bottombanners);
  Read(j, "up_bottombanners", v.up_bottombanners);
  Read(j, "rectangles", v.rectangles);
}

void from_json(const nlohmann::json& j, ViewMargin& v) {
  RequireObject(j, "ViewMargin");
  Read(j, "left", v.left);
  Read(j, "top", v.top);
  Read(j, "right", v.right);
  Read(j, "bottom", v.bottom);
}

void from_json(const nlohmann::json& j, WebViewMargin& v) {
  RequireObject(j, "WebViewMargin");
  Read(j, "left", v.left);
  Read(j, "top", v.top);
  Read(j, "right", v.right);
  Read(j, "bottom", v.bottom);
}

void from_json(const nlohmann::json& j, TwoDataObj& v) {
  RequireObject(j, "TwoDataObj");
  Read(j, "key", v.key);
  // Copied directly instead of through Read, so an explicit null is stored as the value.
  if (const auto it = j.find("value"); it != j.end()) v.value = *it;
}

}  // namespace qm
