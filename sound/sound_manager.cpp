/*
 * Turns requests by name into playback on one music channel and a fixed pool of effect channels.
 * Awake settles the backend and opens the channels; the first Update marks the manager awake and
 * starts loading the two packages. Effect requests pass through a queue that Update drains by one
 * name a frame, while music starts directly in playBGM, and requests for clips not yet loaded can
 * wait in a sequence. Volumes, fades, repeats and the resume after a pause are applied in Update,
 * so most setters only record state for it. A null bgmSource_ marks a manager that never got its
 * channels, and the main entry points then do nothing.
 */
#include "sound/sound_manager.h"

#include <fmt/format.h>
#include <algorithm>

#include "engine/debug.h"
#include "sound/recording_channels.h"

namespace qm {
namespace {

// A channel that holds no clip, or whose clip has ended, is free; a paused one is busy.
bool Busy(const AudioChannel& c) {
  return c.state() != AudioChannel::State::Stopped;
}

}  // namespace

SoundManager::SoundManager() = default;
SoundManager::SoundManager(SoundBackend backend) : backend_(backend) {}
SoundManager::~SoundManager() {
  // Channels go before the fallback backend that made them.
  bgmSource_.reset();
  seSources_.clear();
}

// Creation.
void SoundManager::Awake() {
  if (!CheckInstance()) return;  // 1
  owner().KeepAcrossScenes();    // 2
  if (!backend_.channels || !backend_.packages) {
    if (SoundBackendProvider* provider = engine().platform().sound_backend)
      backend_ = provider->sound_backend();
  }
  // Channels and packages are replaced as a pair, even if only one of them is absent.
  if (!backend_.channels || !backend_.packages) {
    own_channels_ = std::make_unique<RecordingChannels>();
    const Files* files = engine().platform().files;
    own_packages_ =
        std::make_unique<BankPackages>(files ? files->DataFolder() : std::filesystem::path{});
    backend_ = {own_channels_.get(), own_packages_.get()};
  }
  if (bgmSource_) return;                       // already made
  bgmSource_ = backend_.channels->Open("BGM");  // 3
  bgmSource_->SetLoop(true);
  for (int i = 0; i < SE_CHANNEL_NUM; ++i)  // 4
    seSources_.push_back(backend_.channels->Open(fmt::format("SE{:02}", i)));
  normalizeDic_.clear();  // 5
}

// First frame: run from the first Update, since the manager's object leaves its scene when it is
// created (and components added at run time get no Start). Step 3's two-frame wait has nothing
// after it, so it is left out.
void SoundManager::FirstFrame() {
  isAwaken_ = true;  // 1
  loadBGM("bgm");    // 2
  loadSE("se");
}

void SoundManager::loadBGM(const std::string& assetBundleName) {
  if (!bgmSource_) return;
  owner().StartSequence(LoadPackage(assetBundleName, true), "SoundManager.loadBGM");
}
void SoundManager::loadSE(const std::string& assetBundleName) {
  if (!bgmSource_) return;
  owner().StartSequence(LoadPackage(assetBundleName, false), "SoundManager.loadSE");
}

bool SoundManager::isLoaded(std::string_view assetBundleName) const {
  return std::ranges::find(loadedAssetBundleList_, assetBundleName) != loadedAssetBundleList_.end();
}

// Package load.
Seq SoundManager::LoadPackage(std::string name, bool bgm) {
  // Both lists are checked whatever the kind, so one package name is loaded once, either as music
  // or as effects, and a second request adds no duplicate clips.
  if (std::ranges::find(loadingAssetBundleList_, name) != loadingAssetBundleList_.end() ||
      isLoaded(name))
    co_return;                              // 1
  loadingAssetBundleList_.push_back(name);  // 2
  SoundPackages* packages = backend_.packages;
  packages->Start(name);  // 3
  // (Frame by frame rather than Until: GCC 12 destroys a lambda temporary in co_await twice.)
  while (!packages->Ready(name)) co_await NextFrame{};
  // There is no co_await from here to the last step, so other per-frame code does not see the
  // package missing from both lists.
  std::erase(loadingAssetBundleList_, name);             // 4
  for (const AudioClip* clip : packages->Clips(name)) {  // 5
    (bgm ? bgmClips_ : seClips_).push_back(clip);
    (bgm ? bgmDic_ : seDic_)[clip->name] = clip;
    // emplace leaves an existing entry alone, so a volume set by name before the load survives it.
    // Music and effects share this map, so equal names share one volume.
    if (!normalizeDic_.emplace(clip->name, 1.0f).second) Debug::LogFormat("{}追加済み", clip->name);
    if (!bgm) loopCountSettingDic_[clip->name] = 1;
    ++(bgm ? bgmIndex_ : seIndex_);
  }
  loadedAssetBundleList_.push_back(name);  // 6
}

void SoundManager::playSE(const std::string& name, int loopCount) {
  if (!bgmSource_) return;
  // A plain request for a name without a count skips this block and is queued even if its clip is
  // not loaded; Update then discards it when its turn comes.
  if (auto it = countDic_.find(name); it != countDic_.end() || loopCount > 1) {
    // Loop counts (docs/sounds.md): a name with a remaining count, or a request for more than one
    // play, records the count; such a request waits for its clip instead of being dropped.
    int count = loopCount;
    // Zero or less means the caller gave no count: the per-name setting applies, or 1 if there is
    // none.
    if (count <= 0) {
      auto d = loopCountSettingDic_.find(name);
      count = d == loopCountSettingDic_.end() ? 1 : d->second;
    }
    countDic_[name] = count;
    if (!isAwaken_ || !seDic_.contains(name)) {
      owner().StartSequence(WaitForSE(name), "SoundManager.playSE wait");
      return;
    }
  }
  Enqueue(name);
}

void SoundManager::Enqueue(const std::string& name) {
  // A name already waiting is not added again, so two requests in the same frame give one play.
  if (std::ranges::find(seRequestQueue_, name) == seRequestQueue_.end())
    seRequestQueue_.push_back(name);
}

Seq SoundManager::WaitForSE(std::string name) {
  while (!isAwaken_ || !seDic_.contains(name)) co_await NextFrame{};
  Enqueue(name);
}

Seq SoundManager::WaitForBGM(std::string name) {
  while (!isAwaken_ || !bgmDic_.contains(name)) co_await NextFrame{};
  // Both wait conditions are now false, so this call cannot start another wait.
  playBGM(name);
}

bool SoundManager::playBGM(const std::string& name) {
  if (name.empty() || !bgmSource_) return false;  // 1
  if (!isAwaken_ || !bgmDic_.contains(name)) {    // 2
    owner().StartSequence(WaitForBGM(name), "SoundManager.playBGM wait");
    return true;
  }
  const AudioClip* clip = bgmDic_.at(name);
  // Clips are compared by pointer, so asking for the current track does not restart it.
  if (clip == bgmSource_->clip()) return false;  // 3
  // A fade-out left running would carry over to the new track and stop it when the time ran out.
  if (IsFadeStopping_) {                         // 4
    IsFadeStopping_ = false;
    FadeDeltaTime_ = FadeOutSeconds;
  }
  if (bgmSource_->clip()) bgmSource_->Stop();  // 5
  lastBgm_ = name;                             // 6
  bgmSource_->SetClip(clip);
  bgmSource_->SetLoop(true);
  bgmSource_->Play();
  // A track chosen during a pause is started and paused at once, then listed so that the resume in
  // Update lets it run.
  if (isPause_) {  // 7
    pauseList_.push_back(bgmSource_.get());
    bgmSource_->Pause();
  }
  bgmClipVol_ = 1;  // 8
  return true;
}

void SoundManager::playFadeBGM(const std::string& name, double fadeSec) {
  // playBGM also returns true while it waits for a clip. On an empty channel UpdateMusic returns
  // before advancing the fade, so the fade-in then begins with the music itself.
  if (!playBGM(name)) return;
  FadeInSeconds = fadeSec;
  FadeDeltaTime_ = 0;
  IsFadePlaying_ = true;
  IsFadeStopping_ = false;
}

void SoundManager::stopBGM() {
  if (!isAwaken_ || !bgmSource_ || !bgmSource_->clip()) return;
  bgmSource_->Stop();
  // Clearing the clip matters: playBGM refuses the clip already on the channel, so the same track
  // could not be started again otherwise.
  bgmSource_->SetClip(nullptr);
}

void SoundManager::stopFadeBGM(double fadeSec) {
  if (!isAwaken_ || !bgmSource_ || !bgmSource_->clip()) return;
  FadeDeltaTime_ = 0;
  FadeOutSeconds = fadeSec;
  IsFadePlaying_ = false;
  IsFadeStopping_ = true;
}

void SoundManager::rePlayBGM() {
  // lastBgm_ survives stopBGM, so stopped music can be brought back; before any track has played
  // it is empty and playBGM returns false.
  playBGM(lastBgm_);
}

void SoundManager::stopSE(const std::string& name) {
  if (!isAwaken_) return;
  for (auto& c : seSources_)
    if (c->clip() && c->clip()->name == name) {
      c->Stop();
      // Without a clip the channel is skipped by the repeat step in Update, which would otherwise
      // restart a stopped effect that has plays left.
      c->SetClip(nullptr);
    }
  std::erase(seRequestQueue_, name);
}

void SoundManager::stopSEAll() {
  if (!isAwaken_) return;
  seRequestQueue_.clear();
  for (auto& c : seSources_)
    if (c->clip()) {
      c->Stop();
      c->SetClip(nullptr);
    }
}

void SoundManager::MuteOn() {
  if (!isPause_ && bgmSource_) {
    isPause_ = true;
    // Only channels that are playing are listed, so the resume does not touch those that were
    // already stopped.
    if (bgmSource_->IsPlaying()) {
      bgmSource_->Pause();
      pauseList_.push_back(bgmSource_.get());
    }
    for (auto& c : seSources_)
      if (c->clip() && c->IsPlaying()) {
        c->Pause();
        pauseList_.push_back(c.get());
      }
  }
  // Cancels a resume that MuteOff has requested but Update has not yet carried out. The channels
  // are then still paused and still listed, so nothing has to be paused again.
  fukkiAction_ = false;
}

void SoundManager::MuteOff() {
  if (!isPause_) return;
  // Only the request is recorded here; Update unpauses the listed channels as its last step.
  isPause_ = false;
  fukkiAction_ = true;
}

void SoundManager::SetBGMClip(float clip) {
  if (!isAwaken_ || !bgmSource_ || !bgmSource_->clip() || clip < 0 || clip > 1) return;
  bgmClipVol_ = clip;
}

void SoundManager::setDefaultVolumeSE(const std::string& seName, float volume) {
  if (isAwaken_) normalizeDic_[seName] = volume <= 0 ? 0 : volume;
}
void SoundManager::setDefaultVolumeBGM(const std::string& bgmName, float volume) {
  if (isAwaken_) normalizeDic_[bgmName] = volume <= 0 ? 0 : volume;
}
void SoundManager::setDefaultLoopCountSE(const std::string& seName, int loopCount) {
  loopCountSettingDic_[seName] = loopCount;
}

// Starting an effect clip.
void SoundManager::PlayClip(const AudioClip& clip) {
  for (auto& c : seSources_) {
    if (Busy(*c)) continue;  // 1
    c->SetClip(&clip);       // 2
    c->SetLoop(false);
    c->Play();
    if (isPause_) {  // 3
      pauseList_.push_back(c.get());
      c->Pause();
    }
    return;
  }
  Debug::LogFormat("SE \"{}\": every channel is busy, dropped", clip.name);  // 4
}

void SoundManager::RebuildNormalizeDic() {
  // Starting afresh returns every loaded clip to 1.0, so volumes set by name are lost.
  std::map<std::string, float, std::less<>> fresh;
  for (const AudioClip* c : seClips_) fresh[c->name] = 1.0f;
  for (const AudioClip* c : bgmClips_) fresh[c->name] = 1.0f;
  normalizeDic_ = std::move(fresh);
}

void SoundManager::UpdateMusic(double dt) {
  bgmSource_->SetMute(volumeBGM.mute);
  const AudioClip* clip = bgmSource_->clip();
  if (!clip) return;
  auto n = normalizeDic_.find(clip->name);
  // The volume is left as it was for this frame; the rebuilt map supplies the entry on the next
  // one.
  if (n == normalizeDic_.end()) {
    RebuildNormalizeDic();
    return;
  }
  const double N = n->second;
  if (IsFadePlaying_) {
    FadeDeltaTime_ += dt;
    if (FadeDeltaTime_ >= FadeInSeconds) {
      FadeDeltaTime_ = FadeInSeconds;
      IsFadePlaying_ = false;
    }
    // A fade of zero length counts as complete, which avoids dividing by zero. With volume 0.8, N
    // 1 and a 2 second fade, 0.5 seconds in gives u = 0.25 and a volume of 0.2.
    const double u = FadeInSeconds > 0 ? FadeDeltaTime_ / FadeInSeconds : 1;
    bgmSource_->SetVolume(static_cast<float>(volumeBGM.vol * N * u));
  } else if (IsFadeStopping_) {
    FadeDeltaTime_ += dt;
    // A zero FadeOutSeconds ends in this branch, so the division below is not reached with it.
    if (FadeDeltaTime_ >= FadeOutSeconds) {
      FadeDeltaTime_ = FadeOutSeconds;
      IsFadeStopping_ = false;
      stopBGM();
    } else {
      bgmSource_->SetVolume(
          static_cast<float>(volumeBGM.vol * N * (1 - FadeDeltaTime_ / FadeOutSeconds)));
    }
  } else {
    bgmSource_->SetVolume(static_cast<float>(volumeBGM.vol * N * bgmClipVol_));
  }
}

// Every frame.
void SoundManager::Update() {
  if (!bgmSource_) return;
  const double dt = engine().delta_time();
  // The fallback channels move on first, so a clip that ends in this frame is already seen as
  // stopped by the effect loop below.
  if (own_channels_) own_channels_->Update(dt);
  if (!isAwaken_) FirstFrame();

  UpdateMusic(dt);  // 1

  for (auto& c : seSources_) {  // 2
    c->SetMute(volumeSE.mute);
    const AudioClip* clip = c->clip();
    // During a pause neither volumes nor repeat counts change.
    if (!clip || isPause_) continue;
    auto n = normalizeDic_.find(clip->name);
    c->SetVolume((n == normalizeDic_.end() ? 0.f : n->second) * volumeSE.vol);
    if (Busy(*c)) continue;
    if (auto count = countDic_.find(clip->name); count != countDic_.end()) {
      // The count includes the play that just ended. Starting from 3, the first end leaves 2 and
      // replays, the second leaves 1 and replays, and the third clears the channel: three plays in
      // all. The entry stays in countDic_ at 1, so later requests for the name take the counted
      // path in playSE.
      if (count->second - 1 <= 0) {
        c->Stop();
        c->SetClip(nullptr);
      } else {
        c->Play();
        --count->second;
      }
    }
  }

  // Running after the effect loop lets a request use a channel freed in this same frame. While
  // paused, requests stay queued.
  if (!seRequestQueue_.empty() && !isPause_) {  // 3
    const std::string name = std::move(seRequestQueue_.front());
    seRequestQueue_.pop_front();
    if (auto it = seDic_.find(name); it != seDic_.end()) {
      // The name has already left the queue, so if PlayClip finds no free channel the request is
      // gone and is not retried.
      PlayClip(*it->second);
    } else if (isLoaded("se") && !warned_[name]) {
      warned_[name] = true;
      Debug::LogWarningFormat("SoundManager: no sound effect named \"{}\"", name);
    }
  }

  if (fukkiAction_) {  // 4
    fukkiAction_ = false;
    for (AudioChannel* c : pauseList_) {
      c->UnPause();
      Debug::LogFormat("サウンドのネーム{}", c->name());
    }
    // The list must be emptied here, or the next resume would also act on channels left over from
    // this pause.
    pauseList_.clear();
  }
}

std::string SoundManager::Describe() const {
  std::string playing;
  for (const auto& c : seSources_)
    if (c->clip() && Busy(*c)) playing += (playing.empty() ? "" : ",") + c->clip()->name;
  return fmt::format("bgm={} se=[{}] queue={} paused={}",
                     bgmSource_ && bgmSource_->clip() ? bgmSource_->clip()->name : "-", playing,
                     seRequestQueue_.size(), isPause_);
}

void VolumePreset::init() {
  SoundManager::Instance(engine());
}

}  // namespace qm
