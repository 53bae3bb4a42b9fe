// The headless audio service: plays nothing, but remembers what was started and stopped so that
// walkthroughs can ask which sounds played. A sound counts as playing for `sound_length` seconds.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/audio.h"

namespace qm {

class HeadlessAudio : public Audio {
 public:
  void Play(std::string_view sound) override;
  void Stop(std::string_view sound, float fade = 0) override;
  bool IsPlaying(std::string_view sound) const override;
  void PlayMusic(std::string_view music, float fade = 0) override;
  void StopMusic(float fade = 0) override;
  void SetCategoryVolume(std::string_view category, float volume) override;
  float CategoryVolume(std::string_view category) const override;
  void PauseAll() override { paused_ = true; }
  void ResumeAll() override { paused_ = false; }
  void Update(double dt) override;

  bool paused() const { return paused_; }
  const std::string& music() const { return music_; }
  // Every sound and music start since the last call, in order ("music:" prefix for music).
  std::vector<std::string> TakePlayed();
  const std::vector<std::string>& played() const { return played_; }

  float sound_length = 0.5f;

 private:
  std::map<std::string, double, std::less<>> playing_;  // name -> seconds left
  std::map<std::string, float, std::less<>> volumes_;
  std::vector<std::string> played_;
  std::string music_;
  bool paused_ = false;
};

}  // namespace qm
