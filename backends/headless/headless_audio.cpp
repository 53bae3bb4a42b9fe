/*
 * Keeps a record of sounds, music, volumes and the pause, and passes each call on to output_ when
 * one is set. Play starts a countdown in playing_ that Update runs down; IsPlaying and
 * CategoryVolume read the record only while there is no output.
 */
#include "backends/headless/headless_audio.h"

#include <utility>

namespace qm {

void HeadlessAudio::Play(std::string_view sound) {
  // Names are the keys, so playing a sound again restarts its countdown instead of adding a second
  // one.
  playing_[std::string(sound)] = sound_length;
  played_.emplace_back(sound);
  if (output_) output_->Play(sound);
}
void HeadlessAudio::Stop(std::string_view sound, float fade) {
  if (auto it = playing_.find(sound); it != playing_.end()) playing_.erase(it);
  if (output_) output_->Stop(sound, fade);
}
bool HeadlessAudio::IsPlaying(std::string_view sound) const {
  return output_ ? output_->IsPlaying(sound) : playing_.contains(sound);
}
void HeadlessAudio::PlayMusic(std::string_view music, float fade) {
  music_ = music;
  played_.push_back("music:" + music_);
  if (output_) output_->PlayMusic(music, fade);
}
void HeadlessAudio::StopMusic(float fade) {
  music_.clear();
  if (output_) output_->StopMusic(fade);
}
void HeadlessAudio::SetCategoryVolume(std::string_view category, float volume) {
  volumes_[std::string(category)] = volume;
  if (output_) output_->SetCategoryVolume(category, volume);
}
float HeadlessAudio::CategoryVolume(std::string_view category) const {
  if (output_) return output_->CategoryVolume(category);
  auto it = volumes_.find(category);
  return it == volumes_.end() ? 1.f : it->second;
}
void HeadlessAudio::PauseAll() {
  paused_ = true;
  if (output_) output_->PauseAll();
}
void HeadlessAudio::ResumeAll() {
  paused_ = false;
  if (output_) output_->ResumeAll();
}
void HeadlessAudio::Update(double dt) {
  if (output_) output_->Update(dt);
  // A pause freezes the countdowns, though the output has still had its update.
  if (paused_) return;
  for (auto it = playing_.begin(); it != playing_.end();) {
    // With 0.5 seconds left and a dt of 0.2, the third update reaches -0.1 and erases the entry.
    it->second -= dt;
    it = it->second <= 0 ? playing_.erase(it) : std::next(it);
  }
}
void HeadlessAudio::SetOutput(Audio* output) {
  output_ = output;
  if (!output_) return;
  for (const auto& [category, volume] : volumes_) output_->SetCategoryVolume(category, volume);
  if (!music_.empty()) output_->PlayMusic(music_);
  // Comes after PlayMusic so that the pause also follows the music just started. Sounds still
  // counting down are not replayed.
  if (paused_) output_->PauseAll();
}

std::vector<std::string> HeadlessAudio::TakePlayed() {
  return std::exchange(played_, {});
}

}  // namespace qm
