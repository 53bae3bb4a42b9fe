// The app's audio service: the recording service that walkthroughs read, handing every call on to
// the sound card in a window, and handing a sound manager the card's own channels and packages.
#pragma once

#include <functional>

#include "backends/headless/headless_audio.h"
#include "platform/sound_backend.h"

namespace qm {

class AppAudio : public HeadlessAudio, public SoundBackendProvider {
 public:
  // The card's channels, asked for when a sound manager starts (it may wait for the card to
  // open). Unset, or answering null (headless, or no device): the manager keeps recording
  // channels of its own.
  std::function<SoundBackendProvider*()> card;

  SoundBackend sound_backend() override {
    SoundBackendProvider* provider = card ? card() : nullptr;
    return provider ? provider->sound_backend() : SoundBackend{};
  }
};

}  // namespace qm
