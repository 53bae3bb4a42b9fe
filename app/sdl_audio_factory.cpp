#include "app/sdl_audio_factory.h"

#include "platform/headless/headless_audio.h"
#include "platform/sdl_audio/sdl_audio.h"

namespace qm {

std::unique_ptr<Audio> MakeSdlAudio(const std::filesystem::path& content_dir) {
  if (auto audio = SdlAudio::Create(content_dir)) return audio;
  return std::make_unique<HeadlessAudio>();
}

}  // namespace qm
