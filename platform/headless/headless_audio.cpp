/*
 * Keeps sounds as a map from name to seconds left, which Update counts down, dropping entries that
 * reach zero. Starts of sounds and music also go into one log, which TakePlayed hands over and
 * empties.
 */
#include "platform/headless/headless_audio.h"

#include <utility>

namespace qm {

void HeadlessAudio::Play(std::string_view sound) {
  // Playing a name again resets its time instead of adding a second entry, while the log records
  // both starts.
  playing_[std::string(sound)] = sound_length;
  played_.emplace_back(sound);
}
void HeadlessAudio::Stop(std::string_view sound, float) {
  if (auto it = playing_.find(sound); it != playing_.end()) playing_.erase(it);
}
bool HeadlessAudio::IsPlaying(std::string_view sound) const {
  return playing_.contains(sound);
}
void HeadlessAudio::PlayMusic(std::string_view music, float) {
  music_ = music;
  played_.push_back("music:" + music_);
}
void HeadlessAudio::StopMusic(float) {
  music_.clear();
}
void HeadlessAudio::SetCategoryVolume(std::string_view category, float volume) {
  volumes_[std::string(category)] = volume;
}
float HeadlessAudio::CategoryVolume(std::string_view category) const {
  auto it = volumes_.find(category);
  return it == volumes_.end() ? 1.f : it->second;
}
void HeadlessAudio::Update(double dt) {
  // While paused, the remaining times stand still, so sounds still count as playing.
  if (paused_) return;
  for (auto it = playing_.begin(); it != playing_.end();) {
    it->second -= dt;
    it = it->second <= 0 ? playing_.erase(it) : std::next(it);
  }
}
std::vector<std::string> HeadlessAudio::TakePlayed() {
  return std::exchange(played_, {});
}

}  // namespace qm
