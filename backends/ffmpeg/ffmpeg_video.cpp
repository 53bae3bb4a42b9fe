#include "backends/ffmpeg/ffmpeg_video.h"

#include <fmt/format.h>

#include <cstring>
#include <optional>
#include <system_error>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswscale/swscale.h>
}

namespace qm {

namespace {

std::string AvError(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buf, sizeof buf);
  return buf;
}

struct FormatCloser {
  void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecFreer {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFreer {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFreer {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct ScalerFreer {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};

// What one decode keeps while it reads: the stream's clock and the frames so far.
class FrameSink {
 public:
  FrameSink(VideoClip& clip, const AVStream& stream, double frame_time)
      : clip_(clip), base_(av_q2d(stream.time_base)), frame_time_(frame_time) {
    if (stream.start_time != AV_NOPTS_VALUE) start_ = stream.start_time;
  }

  // Converts one decoded frame and appends it. False (with the reason) when it cannot be used.
  bool Take(const AVFrame& f, std::string* why) {
    if (clip_.frames.empty()) {
      clip_.width = f.width;
      clip_.height = f.height;
    } else if (f.width != clip_.width || f.height != clip_.height) {
      *why = fmt::format("its frames change size ({}x{}, then {}x{})", clip_.width, clip_.height,
                         f.width, f.height);
      return false;
    }
    scaler_.reset(sws_getCachedContext(scaler_.release(), f.width, f.height,
                                       static_cast<AVPixelFormat>(f.format), f.width, f.height,
                                       AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler_) {
      *why = fmt::format("its pixel format {} cannot be converted", f.format);
      return false;
    }
    // The scaler writes whole vectors past a row's end: it converts into a padded, aligned
    // scratch image, whose rows are then copied into the frame.
    const int row = f.width * 4;
    const int stride = (row + 63) & ~63;
    scratch_.resize(size_t(stride) * f.height + 64);
    uint8_t* aligned =
        scratch_.data() + (64 - reinterpret_cast<uintptr_t>(scratch_.data()) % 64) % 64;
    uint8_t* dst[4] = {aligned, nullptr, nullptr, nullptr};
    const int strides[4] = {stride, 0, 0, 0};
    sws_scale(scaler_.get(), f.data, f.linesize, 0, f.height, dst, strides);
    std::vector<uint8_t> px(size_t(row) * f.height);
    for (int y = 0; y < f.height; ++y)
      std::memcpy(px.data() + size_t(y) * row, aligned + size_t(y) * stride, row);

    double t = clip_.times.empty() ? 0 : clip_.times.back() + frame_time_;
    if (f.best_effort_timestamp != AV_NOPTS_VALUE) {
      if (!start_) start_ = f.best_effort_timestamp;
      t = double(f.best_effort_timestamp - *start_) * base_;
    }
    // Times run from 0 and only forwards, whatever the file's stamps say.
    if (clip_.times.empty()) t = 0;
    if (!clip_.times.empty() && t <= clip_.times.back()) t = clip_.times.back() + frame_time_;
    clip_.times.push_back(t);
    clip_.frames.push_back(std::move(px));
    return true;
  }

 private:
  VideoClip& clip_;
  double base_;
  double frame_time_;
  std::optional<int64_t> start_;
  std::unique_ptr<SwsContext, ScalerFreer> scaler_;
  std::vector<uint8_t> scratch_;
};

}  // namespace

FfmpegVideoDecoder::FfmpegVideoDecoder() {
  av_log_set_level(AV_LOG_QUIET);
}

std::shared_ptr<const VideoClip> FfmpegVideoDecoder::Decode(const std::filesystem::path& file,
                                                            std::string* error) {
  const std::string name = file.string();
  auto fail = [&](std::string why) {
    *error = fmt::format("{}: {}", name, why);
    return nullptr;
  };
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return fail("no such video clip");

  AVFormatContext* raw_format = nullptr;
  if (int rc = avformat_open_input(&raw_format, name.c_str(), nullptr, nullptr); rc < 0)
    return fail(fmt::format("cannot open the video clip: {}", AvError(rc)));
  std::unique_ptr<AVFormatContext, FormatCloser> format(raw_format);
  if (int rc = avformat_find_stream_info(format.get(), nullptr); rc < 0)
    return fail(fmt::format("cannot read the clip's streams: {}", AvError(rc)));
  const AVCodec* codec = nullptr;
  const int si = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (si < 0 || !codec) return fail("holds no video stream this build can decode");
  AVStream* stream = format->streams[si];

  std::unique_ptr<AVCodecContext, CodecFreer> decoder(avcodec_alloc_context3(codec));
  if (!decoder) return fail("out of memory for the decoder");
  if (int rc = avcodec_parameters_to_context(decoder.get(), stream->codecpar); rc < 0)
    return fail(fmt::format("cannot set up the {} decoder: {}", codec->name, AvError(rc)));
  decoder->thread_count = 0;  // as many as FFmpeg sees fit
  if (int rc = avcodec_open2(decoder.get(), codec, nullptr); rc < 0)
    return fail(fmt::format("cannot open the {} decoder: {}", codec->name, AvError(rc)));

  const AVRational rate = av_guess_frame_rate(format.get(), stream, nullptr);
  const double frame_time = rate.num > 0 && rate.den > 0 ? double(rate.den) / rate.num : 1.0 / 30;
  auto clip = std::make_shared<VideoClip>();
  clip->file = name;
  FrameSink sink(*clip, *stream, frame_time);

  std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
  if (!packet || !frame) return fail("out of memory for the decoder");
  std::string why;
  int bad_packets = 0;
  std::string first_bad;
  // Takes every frame the decoder has ready; false when one cannot be used.
  auto drain = [&]() {
    while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
      const bool ok = sink.Take(*frame, &why);
      av_frame_unref(frame.get());
      if (!ok) return false;
    }
    return true;
  };
  int rc = 0;
  while ((rc = av_read_frame(format.get(), packet.get())) >= 0) {
    if (packet->stream_index == si) {
      if (int sent = avcodec_send_packet(decoder.get(), packet.get()); sent < 0) {
        if (bad_packets++ == 0) first_bad = AvError(sent);
      }
    }
    av_packet_unref(packet.get());
    if (!drain()) return fail(why);
  }
  if (rc != AVERROR_EOF && clip->frames.empty())
    return fail(fmt::format("cannot read the clip: {}", AvError(rc)));
  avcodec_send_packet(decoder.get(), nullptr);  // the frames the decoder still holds
  if (!drain()) return fail(why);

  if (clip->frames.empty())
    return fail(bad_packets > 0 ? fmt::format("no frame of the clip decodes ({})", first_bad)
                                : std::string("the clip has no frames"));
  // The container's duration when it has one that covers the last frame (its stamps may be
  // rounded, to milliseconds in WebM), else the last frame's start plus one frame.
  double length = -1;
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
    length = double(stream->duration) * av_q2d(stream->time_base);
  else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
    length = double(format->duration) / AV_TIME_BASE;
  clip->length = length > clip->times.back() ? length : clip->times.back() + frame_time;
  return clip;
}

}  // namespace qm
