// The audio service of the windowed run: SDL2_mixer playing the synthesised banks of
// content_dir/sounds (backends/sdl_audio). Headless runs keep HeadlessAudio and never call this.
#pragma once

#include <filesystem>
#include <future>
#include <memory>

#include "platform/audio.h"

namespace qm {

// The SDL_mixer service, or a silent HeadlessAudio (with a warning logged) when no audio device
// opens. Never null; the caller owns it and must keep it beyond the Engine that uses it.
std::unique_ptr<Audio> MakeSdlAudio(const std::filesystem::path& content_dir);
// The same on a thread of its own (opening a device can take a tenth of a second); the thread
// leaves nothing of SDL's behind.
std::future<std::unique_ptr<Audio>> OpenSdlAudioAside(std::filesystem::path content_dir);

}  // namespace qm
