// The sound manager's service: low-level audio channels it plays its clips on, and the packages
// that give it named clips. A backend (SDL_mixer in backends/sdl_audio, the recording channels of
// sound/ in tests and headless runs) owns the clips and the sound; the manager only holds channels.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// A clip of a loaded package. Owned by the backend that loaded it; lives as long as the backend.
struct AudioClip {
  std::string name;
  double length = 0;  // seconds
  int id = -1;        // the backend's own handle
};

// One channel: holds at most one clip, plays it once or looping. "Stopped" is also the state of a
// clip that has played to its end; a paused channel is not stopped (it counts as busy).
class AudioChannel {
 public:
  enum class State { Stopped, Playing, Paused };
  virtual ~AudioChannel() = default;
  virtual const std::string& name() const = 0;
  // Sets the clip (null clears it); stops what was playing.
  virtual void SetClip(const AudioClip* clip) = 0;
  virtual const AudioClip* clip() const = 0;
  virtual void SetLoop(bool loop) = 0;
  // Plays the clip from its start; nothing without a clip.
  virtual void Play() = 0;
  virtual void Stop() = 0;
  virtual void Pause() = 0;
  virtual void UnPause() = 0;
  virtual State state() const = 0;
  bool IsPlaying() const { return state() == State::Playing; }
  virtual void SetVolume(float volume) = 0;  // 0-1
  virtual float volume() const = 0;
  virtual void SetMute(bool mute) = 0;
  virtual bool mute() const = 0;
};

class AudioChannels {
 public:
  virtual ~AudioChannels() = default;
  // A new channel; the caller owns it. Never null.
  virtual std::unique_ptr<AudioChannel> Open(std::string name) = 0;
};

// Named packages of clips read from the app's data. Loading is asynchronous by contract: Start
// begins it, Ready says when it has ended (loaded or failed), Clips gives the clips in package
// order (empty if it failed). Clips stay owned by the packages.
class SoundPackages {
 public:
  virtual ~SoundPackages() = default;
  virtual void Start(std::string_view package) = 0;
  virtual bool Ready(std::string_view package) const = 0;
  virtual std::vector<const AudioClip*> Clips(std::string_view package) const = 0;
};

// What the sound manager plays through. The app declares the provider of it in the Platform
// (`Platform::sound_backend`); without one the manager keeps recording channels of its own.
struct SoundBackend {
  AudioChannels* channels = nullptr;
  SoundPackages* packages = nullptr;
};

class SoundBackendProvider {
 public:
  virtual ~SoundBackendProvider() = default;
  // The channels and packages to play through; both null when there are none (no sound card).
  // Asked once, when a sound manager wakes; may wait for the card to open.
  virtual SoundBackend sound_backend() = 0;
};

}  // namespace qm
