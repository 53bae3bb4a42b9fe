// The windowed audio service on SDL2_mixer. Implemented:
//  - named sound entries from content/sounds/se.yaml (play, stop with an optional fade, is
//    playing); an unknown name is logged once as a warning and plays nothing;
//  - named music from content/sounds/bgm.yaml, looping, with fade-in and fade-out;
//  - category volumes "BGM" (music) and "SE" (sounds); pause and resume of everything;
//  - the sound manager's channels and packages (SoundBackendProvider, platform/sound_backend.h).
// The banks are synthesised beside the start-up (sound/synth.h) and each clip is converted into a
// mixer chunk when it first plays. Fades run on game time (Update), never on the wall clock.
// Works on SDL's dummy driver (SDL_AUDIODRIVER=dummy).
#pragma once

#include <cstdint>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/sound_backend.h"
#include "sound/recording_channels.h"

struct Mix_Chunk;

namespace qm {

class SdlChannel;

class SdlAudio : public Audio, public AudioChannels, public SoundBackendProvider {
 public:
  // Opens the audio device (starting SDL's audio subsystem if nobody has) and renders the banks
  // of content_dir/sounds. Null, with a warning logged, when no device can be opened.
  static std::unique_ptr<SdlAudio> Create(const std::filesystem::path& content_dir);
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;
  ~SdlAudio() override;

  // --- Audio ---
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

  // --- the sound manager's backend ---
  std::unique_ptr<AudioChannel> Open(std::string name) override;
  SoundBackend sound_backend() override {
    WaitForBanks();
    return {this, &packages_};
  }

  const std::string& music() const { return music_; }
  // Milliseconds the synthesis of the sound banks took (it runs beside the start-up).
  double startup_ms() {
    WaitForBanks();
    return startup_ms_;
  }

 private:
  friend class SdlChannel;
  struct Voice {  // one of the service's own channels
    std::string name;
    float fade_from = 1, fade_to = 1;
    double fade_time = 0, fade_length = 0;
    bool stop_at_end = false;
  };
  SdlAudio(std::filesystem::path content_dir, bool quit_sdl_audio);
  Mix_Chunk* ChunkNamed(std::string_view name);
  void Apply(int channel);
  float Fade(const Voice& v) const;
  bool Sounding(int channel) const;
  void StartFade(int channel, float from, float to, double length, bool stop);
  void WarnOnce(std::string_view what, std::string_view name);
  // The banks are synthesised on a thread of their own while the game starts; everything that
  // reads them waits here first (in practice they are long done by the first sound).
  void WaitForBanks();

  std::filesystem::path dir_;
  bool quit_sdl_audio_ = false;
  BankPackages packages_;
  std::future<void> banks_loading_;  // after packages_: waited for before packages_ goes
  std::map<std::string, std::vector<int16_t>, std::less<>> buffers_;  // the chunks' samples
  std::map<std::string, Mix_Chunk*, std::less<>> chunks_;
  int device_rate_ = 44100, device_channels_ = 2;
  std::map<int, Voice> voices_;  // mixer channel -> what the service plays on it
  std::map<std::string, float, std::less<>> categories_;
  std::vector<SdlChannel*> manager_channels_;  // not owned
  int next_manager_channel_;
  std::string music_;
  bool all_paused_ = false;
  std::set<std::string, std::less<>> warned_;
  double startup_ms_ = 0;
};

}  // namespace qm
