#include "app/sdl_audio_factory.h"

#include <SDL.h>

#include "backends/headless/headless_audio.h"
#include "backends/sdl_audio/sdl_audio.h"

namespace qm {

std::unique_ptr<Audio> MakeSdlAudio(const std::filesystem::path& content_dir) {
  if (auto audio = SdlAudio::Create(content_dir)) return audio;
  return std::make_unique<HeadlessAudio>();
}

std::future<std::unique_ptr<Audio>> OpenSdlAudioAside(std::filesystem::path content_dir) {
  return std::async(std::launch::async, [dir = std::move(content_dir)] {
    std::unique_ptr<Audio> audio = MakeSdlAudio(dir);
    SDL_TLSCleanup();  // the error text SDL keeps for each thread that called it
    return audio;
  });
}

}  // namespace qm
