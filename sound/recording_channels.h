// Channels that play nothing but keep time: a clip "plays" for its length of game time (advanced
// by Update), so tests and headless runs can watch starts, stops, volumes and pauses. Also the
// packages of the synthesised banks for such runs, and an in-memory package set for tests.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/sound_backend.h"
#include "sound/synth.h"

namespace qm {

class RecordingChannel;

class RecordingChannels : public AudioChannels {
 public:
  RecordingChannels() = default;
  RecordingChannels(const RecordingChannels&) = delete;
  RecordingChannels& operator=(const RecordingChannels&) = delete;
  ~RecordingChannels() override;
  std::unique_ptr<AudioChannel> Open(std::string name) override;
  // Advances every playing channel by dt seconds; a clip that reaches its end stops (or loops).
  void Update(double dt);
  // Every "name:clip" started (Play) since the last call, in order.
  std::vector<std::string> TakeStarts();
  const std::vector<RecordingChannel*>& channels() const { return open_; }
  RecordingChannel* Find(std::string_view name) const;

 private:
  friend class RecordingChannel;
  std::vector<RecordingChannel*> open_;  // not owned: each channel unregisters itself
  std::vector<std::string> starts_;
};

class RecordingChannel : public AudioChannel {
 public:
  RecordingChannel(RecordingChannels& set, std::string name) : set_(&set), name_(std::move(name)) {}
  ~RecordingChannel() override;
  const std::string& name() const override { return name_; }
  void SetClip(const AudioClip* clip) override;
  const AudioClip* clip() const override { return clip_; }
  void SetLoop(bool loop) override { loop_ = loop; }
  bool loop() const { return loop_; }
  void Play() override;
  void Stop() override { state_ = State::Stopped; }
  void Pause() override;
  void UnPause() override;
  State state() const override { return state_; }
  void SetVolume(float v) override { volume_ = v; }
  float volume() const override { return volume_; }
  void SetMute(bool m) override { mute_ = m; }
  bool mute() const override { return mute_; }
  double position() const { return position_; }
  void Advance(double dt);
  void Detach() { set_ = nullptr; }

 private:
  RecordingChannels* set_;
  std::string name_;
  const AudioClip* clip_ = nullptr;
  State state_ = State::Stopped;
  bool loop_ = false;
  float volume_ = 1;
  bool mute_ = false;
  double position_ = 0;
};

// Packages held in memory, ready after a number of Ready() polls (tests).
class MemoryPackages : public SoundPackages {
 public:
  // Adds a clip to a package (created on first use).
  void Add(std::string_view package, std::string name, double length);
  // The package becomes ready on the `polls`-th call of Ready after Start (0: at once).
  void SetDelay(std::string_view package, int polls);
  void Start(std::string_view package) override;
  bool Ready(std::string_view package) const override;
  std::vector<const AudioClip*> Clips(std::string_view package) const override;
  int starts(std::string_view package) const;

 private:
  struct Package {
    std::vector<std::unique_ptr<AudioClip>> clips;
    int delay = 0;
    mutable int polls = 0;
    int starts = 0;
  };
  std::map<std::string, Package, std::less<>> packages_;
};

// The shipped synthesised banks as packages: content_dir/sounds/<package>.yaml, rendered once per
// process (synth::LoadBank). A package without a file is ready and empty (logged once).
class BankPackages : public SoundPackages {
 public:
  explicit BankPackages(std::filesystem::path content_dir) : dir_(std::move(content_dir)) {}
  void Start(std::string_view package) override;
  bool Ready(std::string_view package) const override;
  std::vector<const AudioClip*> Clips(std::string_view package) const override;
  // The bank behind a started package, or null; every started package's bank.
  const synth::Bank* BankOf(std::string_view package) const;
  std::vector<const synth::Bank*> Banks() const;

 private:
  struct Loaded {
    std::shared_ptr<const synth::Bank> bank;
    std::vector<std::unique_ptr<AudioClip>> clips;
  };
  std::filesystem::path dir_;
  std::map<std::string, Loaded, std::less<>> loaded_;
};

}  // namespace qm
