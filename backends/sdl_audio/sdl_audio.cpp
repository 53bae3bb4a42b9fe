/*
 * Plays synthesised clips through SDL2_mixer channels, which are split between two users: the
 * service addresses the lower ones by number and keeps their names and fades in voices_, while the
 * ones above belong to SdlChannel objects handed out by Open. Both get their samples from
 * ChunkNamed, which waits for the bank thread, converts a clip once and keeps it. The volume sent
 * to the mixer is the category's volume times the fade or the channel's own volume. Fades advance
 * only through Update, and all_paused_ makes anything started during a global pause wait for
 * ResumeAll.
 */
#include "backends/sdl_audio/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <fmt/format.h>
#include <algorithm>
#include <chrono>
#include <cstring>

#include "engine/debug.h"
#include "sound/synth.h"

namespace qm {
namespace {

constexpr int kMusicChannel = 0;
// The ranges are half-open, so sounds use channels 1 to 31 and at most 31 of them overlap.
constexpr int kFirstSound = 1, kSoundEnd = 32;         // the service's own sound entries
constexpr int kFirstManager = 32, kChannelCount = 64;  // the sound manager's channels

// Mono PCM converted to the device's rate (linear interpolation) and channel count, 16-bit: the
// mixer's own converter is far slower, and start-up must stay short.
std::vector<int16_t> ForDevice(const synth::Pcm& pcm, int rate, int channels) {
  const size_t in = pcm.samples.size();
  if (in == 0) return {};
  // Input samples per output frame: a 22050 Hz clip on a 44100 Hz device has step 0.5, so 1000
  // samples become 2000 frames, and frame 3 reads position 1.5, halfway between samples 1 and 2.
  const double step = static_cast<double>(pcm.rate) / rate;
  const size_t out = static_cast<size_t>(static_cast<double>(in) / step);
  std::vector<int16_t> data(out * static_cast<size_t>(channels));
  for (size_t i = 0; i < out; ++i) {
    const double x = static_cast<double>(i) * step;
    const size_t j = static_cast<size_t>(x);
    const double f = x - static_cast<double>(j);
    // The last frames can lie beyond the final sample (position 999.5 of 1000), so the right
    // neighbour is clamped and the final value is held.
    const double a = pcm.samples[j], b = pcm.samples[std::min(j + 1, in - 1)];
    const auto v = static_cast<int16_t>(std::lround(a + (b - a) * f));
    for (int c = 0; c < channels; ++c)
      data[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] = v;
  }
  return data;
}

// Rounds to the mixer's 0 to 128 scale, so 0.3 gives 38; values outside 0 to 1 are clamped.
int MixVolume(float v) {
  return std::clamp(static_cast<int>(v * MIX_MAX_VOLUME + 0.5f), 0, MIX_MAX_VOLUME);
}

}  // namespace

// A channel of the sound manager: one mixer channel of the upper range.
class SdlChannel : public AudioChannel {
 public:
  SdlChannel(SdlAudio& audio, std::string name, int index)
      : audio_(&audio),
        name_(std::move(name)),
        index_(index),
        category_(name_ == "BGM" ? "BGM" : "SE") {}
  ~SdlChannel() override {
    // A null audio_ means the service has gone and closed the mixer, so there is neither a channel
    // to halt nor a list to leave.
    if (!audio_) return;
    Mix_HaltChannel(index_);
    std::erase(audio_->manager_channels_, this);
  }
  const std::string& name() const override { return name_; }
  void SetClip(const AudioClip* clip) override {
    Stop();
    clip_ = clip;
    // The first use of a clip converts it here, not in Play, and may wait for the banks. A name in
    // no bank leaves chunk_ null, and the channel then reports Stopped even after Play.
    chunk_ = clip && audio_ ? audio_->ChunkNamed(clip->name) : nullptr;
  }
  const AudioClip* clip() const override { return clip_; }
  void SetLoop(bool loop) override { loop_ = loop; }
  void Play() override {
    if (!clip_ || !audio_) return;
    paused_ = false;
    // Mixer volumes belong to the channel, so the level is set before the first sample is mixed.
    Apply();
    if (chunk_) Mix_PlayChannel(index_, chunk_, loop_ ? -1 : 0);
    // paused_ stays false here, which is what lets ResumeAll start this channel later.
    if (audio_->all_paused_) Mix_Pause(index_);
    started_ = true;
  }
  void Stop() override {
    if (audio_) Mix_HaltChannel(index_);
    paused_ = started_ = false;
  }
  void Pause() override {
    // The mixer counts a paused channel as playing, so a channel silenced by PauseAll can still be
    // paused on its own and then stays held after ResumeAll.
    if (state() != State::Playing) return;
    paused_ = true;
    Mix_Pause(index_);
  }
  void UnPause() override {
    if (!paused_) return;
    paused_ = false;
    // During a global pause only the flag is cleared; ResumeAll does the actual resuming.
    if (audio_ && !audio_->all_paused_) Mix_Resume(index_);
  }
  State state() const override {
    if (!clip_ || !started_) return State::Stopped;
    if (paused_) return State::Paused;
    // A clip that runs out leaves started_ set, so the mixer has to be asked whether it still
    // sounds.
    return (chunk_ && Mix_Playing(index_)) ? State::Playing : State::Stopped;
  }
  void SetVolume(float v) override {
    volume_ = v;
    Apply();
  }
  float volume() const override { return volume_; }
  void SetMute(bool m) override {
    mute_ = m;
    Apply();
  }
  bool mute() const override { return mute_; }
  void Apply() {
    if (audio_)
      Mix_Volume(index_, mute_ ? 0 : MixVolume(volume_ * audio_->CategoryVolume(category_)));
  }
  bool paused() const { return paused_; }
  int index() const { return index_; }
  void Detach() { audio_ = nullptr; }

 private:
  SdlAudio* audio_;
  std::string name_;
  int index_;
  std::string category_;
  const AudioClip* clip_ = nullptr;
  Mix_Chunk* chunk_ = nullptr;
  bool loop_ = false, paused_ = false, mute_ = false, started_ = false;
  float volume_ = 1;
};

std::unique_ptr<SdlAudio> SdlAudio::Create(const std::filesystem::path& content_dir) {
  bool started_sdl = false;
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      Debug::LogWarningFormat("audio: SDL audio cannot start ({}); no sound", SDL_GetError());
      return nullptr;
    }
    // Remembered so that the subsystem is shut down only by the one who started it.
    started_sdl = true;
  }
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    Debug::LogWarningFormat("audio: no audio device ({}); no sound", Mix_GetError());
    if (started_sdl) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  Mix_AllocateChannels(kChannelCount);
  return std::unique_ptr<SdlAudio>(new SdlAudio(content_dir, started_sdl));
}

SdlAudio::SdlAudio(std::filesystem::path content_dir, bool quit_sdl_audio)
    : dir_(std::move(content_dir)),
      quit_sdl_audio_(quit_sdl_audio),
      packages_(dir_),
      next_manager_channel_(kFirstManager) {
  const auto begin = std::chrono::steady_clock::now();
  Uint16 format = 0;
  // The device may open with another rate or channel count than requested; ForDevice needs the
  // actual ones.
  if (Mix_QuerySpec(&device_rate_, &format, &device_channels_) == 0 || format != AUDIO_S16SYS)
    Debug::LogWarningFormat("audio: unexpected device format {:#x}", format);
  // The banks are synthesised beside the start-up, and clips are converted for the device on
  // first play (ChunkNamed caches them): the first frame does not wait for sounds that play
  // seconds later.
  banks_loading_ = std::async(std::launch::async, [this, begin] {
    packages_.Start("se");
    packages_.Start("bgm");
    // Written without a lock: readers call WaitForBanks first, and its get() orders this write
    // before their read.
    startup_ms_ =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  });
}

void SdlAudio::WaitForBanks() {
  if (!banks_loading_.valid()) return;
  // get() leaves the future invalid, so later calls return at once and the time is logged once.
  banks_loading_.get();
  Debug::LogFormat("audio: sound banks ready in {:.1f} ms", startup_ms_);
}

SdlAudio::~SdlAudio() {
  // Manager channels may outlive the service, so they are cut off before the mixer closes. Chunks
  // are freed after every channel is halted and before Mix_CloseAudio; their samples live in
  // buffers_, which goes last, with the members.
  for (SdlChannel* c : manager_channels_) c->Detach();
  Mix_HaltChannel(-1);
  for (auto& [name, chunk] : chunks_)
    if (chunk) Mix_FreeChunk(chunk);
  Mix_CloseAudio();
  if (quit_sdl_audio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlAudio::ChunkNamed(std::string_view name) {
  WaitForBanks();
  if (auto it = chunks_.find(name); it != chunks_.end()) return it->second;
  // The first bank that knows the name wins. A clip that fails to load is cached as null and not
  // converted again, while a name in no bank is searched for on each call.
  for (const synth::Bank* bank : packages_.Banks()) {
    const int i = bank->IndexOf(name);
    if (i < 0) continue;
    // The chunk points into this vector without copying it, so the buffer must stay unchanged as
    // long as the chunk lives; map entries do not move when others are added.
    std::vector<int16_t>& data = buffers_[std::string(name)];
    data = ForDevice(bank->pcm()[static_cast<size_t>(i)], device_rate_, device_channels_);
    Mix_Chunk* chunk = data.empty()
                           ? nullptr
                           : Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(data.data()),
                                               static_cast<Uint32>(data.size() * sizeof(int16_t)));
    if (!chunk)
      Debug::LogWarningFormat("audio: \"{}\" cannot be loaded ({})", name, Mix_GetError());
    return chunks_[std::string(name)] = chunk;
  }
  return nullptr;
}

void SdlAudio::WarnOnce(std::string_view what, std::string_view name) {
  if (warned_.insert(std::string(name)).second)
    Debug::LogWarningFormat("audio: no {} named \"{}\"; nothing plays", what, name);
}

float SdlAudio::Fade(const Voice& v) const {
  // Without a fade the level is fade_to, which is 1 for a new voice. With one it is linear: from 1
  // to 0 over 2 s, 0.5 s in, gives 0.75.
  if (v.fade_length <= 0) return v.fade_to;
  const double u = std::min(1.0, v.fade_time / v.fade_length);
  return static_cast<float>(v.fade_from + (v.fade_to - v.fade_from) * u);
}

void SdlAudio::Apply(int channel) {
  auto it = voices_.find(channel);
  const float fade = it == voices_.end() ? 1.f : Fade(it->second);
  Mix_Volume(channel, MixVolume(fade * CategoryVolume(channel == kMusicChannel ? "BGM" : "SE")));
}

bool SdlAudio::Sounding(int channel) const {
  return Mix_Playing(channel) != 0;
}

void SdlAudio::StartFade(int channel, float from, float to, double length, bool stop) {
  Voice& v = voices_[channel];
  v.fade_from = from;
  v.fade_to = to;
  v.fade_time = 0;
  v.fade_length = length;
  v.stop_at_end = stop;
  Apply(channel);
}

void SdlAudio::Play(std::string_view sound) {
  Mix_Chunk* chunk = ChunkNamed(sound);
  if (!chunk) return WarnOnce("sound", sound);
  for (int ch = kFirstSound; ch < kSoundEnd; ++ch) {
    if (Sounding(ch)) continue;
    // A fresh Voice replaces what the last sound left here, so an old fade-out cannot mute the new
    // one.
    voices_[ch] = Voice{std::string(sound)};
    Apply(ch);
    Mix_PlayChannel(ch, chunk, 0);
    if (all_paused_) Mix_Pause(ch);
    return;
  }
  Debug::LogFormat("audio: every sound channel is busy; \"{}\" dropped", sound);
}

void SdlAudio::Stop(std::string_view sound, float fade) {
  for (int ch = kFirstSound; ch < kSoundEnd; ++ch) {
    auto it = voices_.find(ch);
    // Voices stay in the map after their sound ends, so a matching name counts only while the
    // channel sounds. Every channel playing the name is stopped.
    if (it == voices_.end() || it->second.name != sound || !Sounding(ch)) continue;
    // Fading from the current level avoids a jump when a fade is already running.
    if (fade > 0)
      StartFade(ch, Fade(it->second), 0, fade, true);
    else
      Mix_HaltChannel(ch);
  }
}

bool SdlAudio::IsPlaying(std::string_view sound) const {
  for (const auto& [ch, v] : voices_)
    if (ch != kMusicChannel && v.name == sound && Sounding(ch)) return true;
  return false;
}

void SdlAudio::PlayMusic(std::string_view music, float fade) {
  Mix_Chunk* chunk = ChunkNamed(music);
  // The old music ends even when the new name is unknown; asking for the current music restarts
  // it.
  Mix_HaltChannel(kMusicChannel);
  music_.clear();
  if (!chunk) return WarnOnce("music", music);
  music_ = music;
  voices_[kMusicChannel] = Voice{music_};
  // Either branch sets the volume before playback starts, so a fade-in begins silent.
  if (fade > 0)
    StartFade(kMusicChannel, 0, 1, fade, false);
  else
    Apply(kMusicChannel);
  Mix_PlayChannel(kMusicChannel, chunk, -1);
  if (all_paused_) Mix_Pause(kMusicChannel);
}

void SdlAudio::StopMusic(float fade) {
  auto it = voices_.find(kMusicChannel);
  if (fade > 0 && it != voices_.end() && Sounding(kMusicChannel)) {
    // music_ keeps its name during the fade-out; Update clears it when the channel is halted.
    StartFade(kMusicChannel, Fade(it->second), 0, fade, true);
  } else {
    Mix_HaltChannel(kMusicChannel);
    music_.clear();
  }
}

void SdlAudio::SetCategoryVolume(std::string_view category, float volume) {
  categories_[std::string(category)] = std::clamp(volume, 0.f, 1.f);
  // Starts at 0 to include the music channel; running fades keep their progress, as Apply
  // multiplies them in.
  for (int ch = 0; ch < kSoundEnd; ++ch) Apply(ch);
  for (SdlChannel* c : manager_channels_) c->Apply();
}

float SdlAudio::CategoryVolume(std::string_view category) const {
  auto it = categories_.find(category);
  return it == categories_.end() ? 1.f : it->second;
}

void SdlAudio::PauseAll() {
  all_paused_ = true;
  Mix_Pause(-1);
}

void SdlAudio::ResumeAll() {
  all_paused_ = false;
  for (int ch = 0; ch < kChannelCount; ++ch) {
    // A channel paused through its own Pause stays silent until its UnPause.
    const bool held = std::ranges::any_of(
        manager_channels_, [ch](const SdlChannel* c) { return c->index() == ch && c->paused(); });
    if (!held) Mix_Resume(ch);
  }
}

void SdlAudio::Update(double dt) {
  if (all_paused_) return;
  for (auto& [ch, v] : voices_) {
    if (v.fade_length <= 0 || v.fade_time >= v.fade_length) continue;
    v.fade_time += dt;
    Apply(ch);
    // With a length of 1 and steps of 0.4 the levels are 0.6, 0.2 and 0, and the third step halts
    // the channel.
    if (v.fade_time >= v.fade_length && v.stop_at_end) {
      Mix_HaltChannel(ch);
      if (ch == kMusicChannel) music_.clear();
    }
  }
}

std::unique_ptr<AudioChannel> SdlAudio::Open(std::string name) {
  // Indices are not reused after a channel closes, so the mixer grows once the counter passes the
  // initial allocation: index 64 raises it to 80.
  if (next_manager_channel_ >= kChannelCount) {
    Mix_AllocateChannels(next_manager_channel_ + 16);
  }
  auto channel = std::make_unique<SdlChannel>(*this, std::move(name), next_manager_channel_++);
  manager_channels_.push_back(channel.get());
  return channel;
}

}  // namespace qm
