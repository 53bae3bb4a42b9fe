// The platform's video decoder on FFmpeg's libraries (libavformat, libavcodec, libswscale): reads
// a clip file and decodes every frame of its best video stream into straight RGBA at the clip's own
// size, in display order with times from 0. It keeps nothing between calls.
#pragma once

#include "platform/video.h"

namespace qm {

class FfmpegVideoDecoder : public VideoDecoder {
 public:
  // Quietens FFmpeg's own log: what goes wrong comes back as Decode's error instead.
  FfmpegVideoDecoder();
  std::shared_ptr<const VideoClip> Decode(const std::filesystem::path& file,
                                          std::string* error) override;
};

}  // namespace qm
