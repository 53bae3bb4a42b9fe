// Where the start-up's pieces come from: the scene holds each template ("AppInitBg",
// "JishaAdsView") as a hidden object, and placing one moves it, shown, under the child "UI" of
// the UI root "UIRoot" at a local position. It copies nothing and owns none of them.
#pragma once

#include <string_view>

#include "engine/math.h"

namespace qm {

class Engine;
class Object;

inline constexpr std::string_view kUiRootName = "UIRoot";
inline constexpr std::string_view kUiChildName = "UI";

// The UI root's child "UI" in the loaded scenes, or null.
Object* StartUpUiParent(Engine& engine);

// Moves the template `name` under StartUpUiParent at `local`, shown, and returns it. Null (with a
// warning naming what is missing) when the template or the parent is not in the loaded scenes.
Object* PlaceTemplate(Engine& engine, std::string_view name, const Vec3& local);

}  // namespace qm
