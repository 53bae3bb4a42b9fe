/*
 * Stands in for real playback by counting time, and supplies clips from memory or from rendered
 * banks. A channel registers with its set when opened; the set's Update moves it forward, and its
 * Play adds an entry to the set's start list. The caller owns the channel while the set keeps a
 * plain pointer, so each side's destructor breaks the link. Both package classes own their clips
 * and hand out raw pointers, which stay valid only while the package object lives.
 */
#include "sound/recording_channels.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/debug.h"

namespace qm {

RecordingChannels::~RecordingChannels() {
  // Channels belong to their callers and may outlive the set; without this, their destructor and
  // Play would reach into a destroyed object.
  for (RecordingChannel* c : open_) c->Detach();
}

std::unique_ptr<AudioChannel> RecordingChannels::Open(std::string name) {
  auto channel = std::make_unique<RecordingChannel>(*this, std::move(name));
  open_.push_back(channel.get());
  return channel;
}

void RecordingChannels::Update(double dt) {
  for (RecordingChannel* c : open_) c->Advance(dt);
}

std::vector<std::string> RecordingChannels::TakeStarts() {
  return std::exchange(starts_, {});
}

RecordingChannel* RecordingChannels::Find(std::string_view name) const {
  for (RecordingChannel* c : open_)
    if (c->name() == name) return c;
  return nullptr;
}

RecordingChannel::~RecordingChannel() {
  if (set_) std::erase(set_->open_, this);
}

void RecordingChannel::SetClip(const AudioClip* clip) {
  clip_ = clip;
  state_ = State::Stopped;
  position_ = 0;
}

void RecordingChannel::Play() {
  if (!clip_) return;
  state_ = State::Playing;
  // Play restarts from the beginning even when paused; UnPause is the call that keeps the
  // position.
  position_ = 0;
  if (set_) set_->starts_.push_back(name_ + ":" + clip_->name);
}

void RecordingChannel::Pause() {
  if (state_ == State::Playing) state_ = State::Paused;
}

void RecordingChannel::UnPause() {
  if (state_ == State::Paused) state_ = State::Playing;
}

void RecordingChannel::Advance(double dt) {
  if (state_ != State::Playing || !clip_) return;
  position_ += dt;
  if (position_ < clip_->length) return;
  // Looping keeps the overshoot: at length 2.0, position 2.2 becomes 0.2. A clip of zero length
  // stops even when looping, since fmod by zero gives no usable position.
  if (loop_ && clip_->length > 0)
    position_ = std::fmod(position_, clip_->length);
  else
    state_ = State::Stopped, position_ = clip_->length;
}

void MemoryPackages::Add(std::string_view package, std::string name, double length) {
  auto& p = packages_[std::string(package)];
  auto clip = std::make_unique<AudioClip>();
  clip->name = std::move(name);
  clip->length = length;
  clip->id = static_cast<int>(p.clips.size());
  p.clips.push_back(std::move(clip));
}

void MemoryPackages::SetDelay(std::string_view package, int polls) {
  packages_[std::string(package)].delay = polls;
}

void MemoryPackages::Start(std::string_view package) {
  auto& p = packages_[std::string(package)];
  p.polls = 0;
  ++p.starts;
}

bool MemoryPackages::Ready(std::string_view package) const {
  auto it = packages_.find(package);
  // An unknown package counts as ready, so a caller polling for it does not wait forever.
  if (it == packages_.end()) return true;
  // The count is compared before it is raised: with a delay of 2, two calls return false and the
  // third returns true.
  return it->second.polls++ >= it->second.delay;
}

std::vector<const AudioClip*> MemoryPackages::Clips(std::string_view package) const {
  std::vector<const AudioClip*> out;
  if (auto it = packages_.find(package); it != packages_.end())
    for (const auto& c : it->second.clips) out.push_back(c.get());
  return out;
}

int MemoryPackages::starts(std::string_view package) const {
  auto it = packages_.find(package);
  return it == packages_.end() ? 0 : it->second.starts;
}

void BankPackages::Start(std::string_view package) {
  // A repeated start keeps the existing entry, so clip pointers already handed out stay valid.
  // Loading finishes within this call, which is why Ready only has to look for the entry.
  if (loaded_.contains(package)) return;
  Loaded l;
  const auto path = synth::PackagePath(dir_, package);
  l.bank = synth::LoadBank(path);
  if (l.bank->sounds().empty() && !l.bank->problems().empty())
    Debug::LogWarningFormat("sound package \"{}\": nothing loaded from {}", package, path.string());
  for (size_t i = 0; i < l.bank->sounds().size(); ++i) {
    auto clip = std::make_unique<AudioClip>();
    clip->name = l.bank->sounds()[i].name;
    clip->length = l.bank->pcm()[i].Seconds();
    // The id is the sound's index in the bank, and sounds() and pcm() are read in step by that
    // same index.
    clip->id = static_cast<int>(i);
    l.clips.push_back(std::move(clip));
  }
  loaded_.emplace(std::string(package), std::move(l));
}

bool BankPackages::Ready(std::string_view package) const {
  return loaded_.contains(package);
}

std::vector<const AudioClip*> BankPackages::Clips(std::string_view package) const {
  std::vector<const AudioClip*> out;
  if (auto it = loaded_.find(package); it != loaded_.end())
    for (const auto& c : it->second.clips) out.push_back(c.get());
  return out;
}

const synth::Bank* BankPackages::BankOf(std::string_view package) const {
  auto it = loaded_.find(package);
  return it == loaded_.end() ? nullptr : it->second.bank.get();
}

std::vector<const synth::Bank*> BankPackages::Banks() const {
  std::vector<const synth::Bank*> out;
  for (const auto& [name, l] : loaded_) out.push_back(l.bank.get());
  return out;
}

}  // namespace qm
