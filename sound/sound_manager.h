// The app-wide queued player: one looping music channel and 15 effect channels fed
// from the sound packages "bgm" and "se"; one queued effect starts per frame; music fades,
// per-name normalisation, per-effect loop counts, pause and resume. It owns its channels (opened
// from the backend it found or was given) but not the clips, which belong to the packages.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/singleton.h"
#include "platform/sound_backend.h"
#include "sound/sound_volume.h"

namespace qm {

class RecordingChannels;
class SoundPackages;

class SoundManager : public Singleton<SoundManager> {
 public:
  static constexpr std::string_view kTypeName = "SoundManager";
  static constexpr int SE_CHANNEL_NUM = 15;

  // Without a backend, Awake takes the platform's (Platform::sound_backend) or, when it
  // has none (headless), silent recording channels over the shipped banks.
  SoundManager();
  // Tests: plays through the given channels and packages, which must outlive the manager.
  explicit SoundManager(SoundBackend backend);
  ~SoundManager() override;

  void Awake() override;
  void Update() override;
  bool WantsUpdate() const override { return true; }
  std::string Describe() const override;

  // --- Interfaces ---
  // Requests an effect: queued once per name; loopCount > 1 (or a name that already has a
  // remaining count) plays it that many times (see docs/sounds.md, "Loop counts").
  void playSE(const std::string& name, int loopCount = 0);
  // Starts music by name, replacing the current music; false for an empty name, a missing clip or
  // the music already on the channel. Before the first frame or the clip's load it waits (true).
  bool playBGM(const std::string& name);
  void playFadeBGM(const std::string& name, double fadeSec);
  void stopBGM();
  void stopFadeBGM(double fadeSec);
  void rePlayBGM();
  void stopSE(const std::string& name);
  void stopSEAll();
  void MuteOn();
  void MuteOff();
  void SetBGMClip(float clip);
  void setDefaultVolumeSE(const std::string& seName, float volume);
  void setDefaultVolumeBGM(const std::string& bgmName, float volume);
  void setDefaultLoopCountSE(const std::string& seName, int loopCount);
  void loadBGM(const std::string& assetBundleName);
  void loadSE(const std::string& assetBundleName);
  bool isLoaded(std::string_view assetBundleName) const;

  // --- settings the game may change ---
  SoundVolume volumeSE, volumeBGM;
  double FadeInSeconds = 1.0;
  double FadeOutSeconds = 1.0;

  // --- state, read-only ---
  bool isAwaken() const { return isAwaken_; }
  bool isPause() const { return isPause_; }
  bool IsFadePlaying() const { return IsFadePlaying_; }
  bool IsFadeStopping() const { return IsFadeStopping_; }
  const std::string& lastBgm() const { return lastBgm_; }
  const std::deque<std::string>& seRequestQueue() const { return seRequestQueue_; }
  const std::map<std::string, float, std::less<>>& normalizeDic() const { return normalizeDic_; }
  const std::map<std::string, int, std::less<>>& loopCountSettingDic() const {
    return loopCountSettingDic_;
  }
  const std::map<std::string, int, std::less<>>& countDic() const { return countDic_; }
  int bgmIndex() const { return bgmIndex_; }
  int seIndex() const { return seIndex_; }
  float bgmClipVol() const { return bgmClipVol_; }
  // The channels, owned by the manager; null before Awake.
  AudioChannel* bgmSource() const { return bgmSource_.get(); }
  AudioChannel* seSource(int i) const { return seSources_.at(static_cast<size_t>(i)).get(); }
  size_t pauseListSize() const { return pauseList_.size(); }

 private:
  void FirstFrame();
  Seq LoadPackage(std::string name, bool bgm);
  Seq WaitForBGM(std::string name);
  Seq WaitForSE(std::string name);
  void Enqueue(const std::string& name);
  void PlayClip(const AudioClip& clip);
  void UpdateMusic(double dt);
  void RebuildNormalizeDic();

  SoundBackend backend_;
  std::unique_ptr<RecordingChannels> own_channels_;  // headless fallback
  std::unique_ptr<SoundPackages> own_packages_;

  std::map<std::string, float, std::less<>> normalizeDic_;  // the text's __normalizeDic
  std::map<std::string, int, std::less<>> loopCountSettingDic_;
  std::map<std::string, int, std::less<>> countDic_;
  std::unique_ptr<AudioChannel> bgmSource_;
  std::vector<std::unique_ptr<AudioChannel>> seSources_;
  std::deque<std::string> seRequestQueue_;
  bool isAwaken_ = false;
  std::string lastBgm_;
  std::vector<std::string> loadingAssetBundleList_, loadedAssetBundleList_;
  std::vector<const AudioClip*> seClips_, bgmClips_;
  std::map<std::string, const AudioClip*, std::less<>> seDic_, bgmDic_;
  bool IsFadePlaying_ = false, IsFadeStopping_ = false;
  double FadeDeltaTime_ = 0;
  int bgmIndex_ = 0, seIndex_ = 0;
  float bgmClipVol_ = 1;
  bool isPause_ = false;
  std::vector<AudioChannel*> pauseList_;
  bool fukkiAction_ = false;  // the text's _fukkiAction: resume on the next frame
  std::map<std::string, bool, std::less<>> warned_;
};

}  // namespace qm
