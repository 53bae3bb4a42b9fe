/*
 * Turns a distance from the top or bottom screen edge into a world height for the owner. Start
 * works out the distance once, and Placement converts it, at start and, unless timing is set, in
 * each late update while the owner is active. That callback captures a raw this, so the destructor
 * has to remove it.
 */
#include "ads/banner_anchor.h"

#include <fmt/format.h>

#include "net/device_info.h"
#include "persistence/save_keys.h"
#include "platform/prefs.h"

namespace qm {

BannerAnchor::~BannerAnchor() {
  if (late_ != 0) engine().RemoveLateUpdate(late_);
}

std::string BannerAnchor::Describe() const {
  return fmt::format("{} {} y={}", type == Type::WidgetUI ? "WidgetUI" : "Sprite2D",
                     point == Point::TopCenter ? "TopCenter" : "BottomCenter", banner_point.y);
}

float BannerAnchor::Offset(float web_dpi_ratio, int32_t tool_pos) {
  // Before tool_pos is added, a ratio of 0.5 gives 100, 0.6 gives 30 and 3 gives 150.
  const float base = web_dpi_ratio <= 0.5f ? 100.f : web_dpi_ratio * 50.f;
  return base + static_cast<float>(tool_pos);
}

Seq BannerAnchor::Start() {
  const float ratio = DeviceInfo::Get(engine()).WebDpiRatio;
  int32_t tool_pos = keys::kToolPos.def;
  if (const PreferenceStore* prefs = engine().platform().prefs)
    tool_pos = prefs->GetInt(keys::kToolPos.name, keys::kToolPos.def);
  banner_point.y = Offset(ratio, tool_pos);
  Placement();
  // A late_ of 0 means that no callback is registered.
  if (!timing && late_ == 0) {
    late_ = engine().AddLateUpdate([this] {
      if (owner().ActiveInHierarchy()) Placement();
    });
  }
  return {};
}

void BannerAnchor::Placement() {
  if (!main_camera || (type == Type::WidgetUI && !ui_camera)) return;
  Engine& e = engine();
  // banner_point.y is measured from the chosen edge; the engine's screen runs from the top down.
  const float height = e.reference_screen.y;
  // With a height of 1280 and a distance of 100, the bottom edge gives 1180 and the top edge 100.
  const float screen_y = point == Point::BottomCenter ? height - banner_point.y : banner_point.y;
  const Vec3 world = e.ScreenToWorld({banner_point.x, screen_y});
  float y = world.y;
  if (type == Type::WidgetUI) y = e.ScreenToUI(e.WorldToScreen(world)).y;
  Vec3 p = owner().WorldPosition();
  p.y = y;
  owner().SetWorldPosition(p);
}

}  // namespace qm
