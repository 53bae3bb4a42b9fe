// The recording audio service: remembers what was started and stopped so that walkthroughs can
// ask which sounds played. Headless it plays nothing and a sound counts as playing for
// `sound_length` seconds; in a window it also hands every call on to the real output.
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
  void PauseAll() override;
  void ResumeAll() override;
  void Update(double dt) override;

  bool paused() const { return paused_; }
  const std::string& music() const { return music_; }
  // Every sound and music start since the last call, in order ("music:" prefix for music).
  std::vector<std::string> TakePlayed();
  const std::vector<std::string>& played() const { return played_; }

  float sound_length = 0.5f;

  // Every call is also passed to `output` (not owned; null for none, the headless case), whose
  // answers then decide IsPlaying and CategoryVolume. An output given after the game has started
  // is brought up to date: the category volumes, the music playing and a pause.
  void SetOutput(Audio* output);

 private:
  std::map<std::string, double, std::less<>> playing_;  // name -> seconds left
  std::map<std::string, float, std::less<>> volumes_;
  std::vector<std::string> played_;
  std::string music_;
  bool paused_ = false;
  Audio* output_ = nullptr;
};

}  // namespace qm
