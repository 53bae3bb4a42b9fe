// The audio service the game plays through: named sound entries, named music with fades, category
// volumes, and pausing everything. It knows nothing of queues or channels of the game's own.
#pragma once

#include <string>
#include <string_view>

namespace qm {

class Audio {
 public:
  virtual ~Audio() = default;
  virtual void Play(std::string_view sound) = 0;
  // Stops a sound entry; with a fade time above 0 it fades out over that many seconds.
  virtual void Stop(std::string_view sound, float fade = 0) = 0;
  virtual bool IsPlaying(std::string_view sound) const = 0;
  virtual void PlayMusic(std::string_view music, float fade = 0) = 0;
  virtual void StopMusic(float fade = 0) = 0;
  virtual void SetCategoryVolume(std::string_view category, float volume) = 0;
  virtual float CategoryVolume(std::string_view category) const = 0;
  virtual void PauseAll() = 0;
  virtual void ResumeAll() = 0;
  // Advances fades and finished sounds by one frame of game time.
  virtual void Update(double dt) { (void)dt; }
};

}  // namespace qm
