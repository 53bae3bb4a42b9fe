// Keeps a scene object at a fixed screen distance from the banner's edge of the screen, whatever
// the screen: the distance follows the device's web density ratio and the "ToolPos" preference.
// Only the object's height changes; it does not know where the banner itself is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "engine/math.h"
#include "engine/object.h"

namespace qm {

class BannerAnchor : public Component {
 public:
  static constexpr std::string_view kTypeName = "BannerAnchor";

  enum class Type : int32_t { Sprite2D = 0, WidgetUI = 1 };
  enum class Point : int32_t { TopCenter = 0, BottomCenter = 1 };

  Type type = Type::Sprite2D;
  Point point = Point::BottomCenter;
  // false: placed again every frame after all other updates; true: placed once at start.
  bool timing = false;
  Object* main_camera = nullptr;  // the town's camera (the scene's main camera converts)
  Object* ui_camera = nullptr;    // the interface's camera, for WidgetUI
  // A screen point, in reference pixels: x and z configured, y computed at start (the distance
  // from the chosen edge).
  Vec3 banner_point;

  ~BannerAnchor() override;
  std::string_view TypeName() const override { return kTypeName; }
  std::string Describe() const override;
  // Computes the distance, places the object once and, unless `timing`, every frame after.
  Seq Start() override;

  // 100 for a ratio of 0.5 or less, else ratio x 50; plus "ToolPos".
  static float Offset(float web_dpi_ratio, int32_t tool_pos);
  // Places the object now (nothing without the cameras it needs).
  void Placement();

 private:
  Engine::LateUpdateToken late_ = 0;
};

}  // namespace qm
