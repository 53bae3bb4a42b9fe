// A volume setting (level and mute) for the effects or the music, and the volume preset, which
// only makes sure the sound manager exists. Neither stores anything across runs.
#pragma once

#include <string_view>

#include "engine/object.h"

namespace qm {

struct SoundVolume {
  float vol = 1;
  bool mute = false;
  void Reset() {
    vol = 1;
    mute = false;
  }
};

// A scene component: on creation it makes sure the SoundManager instance exists. Holds no presets.
class VolumePreset : public Component {
 public:
  static constexpr std::string_view kTypeName = "VolumePreset";
  std::string_view TypeName() const override { return kTypeName; }
  void Awake() override { init(); }
  void init();
};

}  // namespace qm
