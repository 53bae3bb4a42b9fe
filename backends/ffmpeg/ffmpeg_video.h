// The platform's video decoder on FFmpeg's libraries (libavformat, libavcodec, libswscale): reads
// a clip file and decodes every frame of its best video stream at load, in display order with times
// from 0. The clip keeps its pictures as YUV 4:2:0 in 16x16 tiles, each distinct tile stored once
// (held frames and still backgrounds cost next to nothing), and converts one picture to RGBA when
// asked. The decoder keeps nothing between calls.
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
