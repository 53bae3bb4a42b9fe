// Registers the ad components for scene files: the video and banner wrappers and the banner
// anchor with its fields. Owns nothing.
#pragma once

namespace qm {

class ComponentRegistry;

void RegisterAdsComponents(ComponentRegistry& registry);

}  // namespace qm
