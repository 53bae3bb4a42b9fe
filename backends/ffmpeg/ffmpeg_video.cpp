#include "backends/ffmpeg/ffmpeg_video.h"

#include <fmt/format.h>

#include <cstring>
#include <optional>
#include <system_error>
#include <unordered_map>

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

// Pictures are cut into tiles of 16x16 pixels: their 16 rows of Y, then 8 rows of 8 U, then the
// same of V. Tiles over the right or bottom edge are filled out with zeros.
constexpr int kTile = 16;
constexpr int kChromaTile = kTile / 2;
constexpr size_t kLumaBytes = size_t(kTile) * kTile;
constexpr size_t kChromaBytes = size_t(kChromaTile) * kChromaTile;
constexpr size_t kTileBytes = kLumaBytes + 2 * kChromaBytes;
constexpr size_t kTilesPerChunk = 256;

constexpr int Align64(int n) {
  return (n + 63) & ~63;
}

// A 64-byte aligned buffer with room to spare past its end: the scaler reads and writes whole
// vectors past a row's end, so it only ever works on these, never on the caller's memory.
class Scratch {
 public:
  uint8_t* Get(size_t bytes) {
    if (buf_.size() < bytes + 128) buf_.resize(bytes + 128);
    return buf_.data() + (64 - reinterpret_cast<uintptr_t>(buf_.data()) % 64) % 64;
  }

 private:
  std::vector<uint8_t> buf_;
};

// A 4:2:0 picture's three planes.
struct Planes {
  const uint8_t* data[4] = {};
  int stride[4] = {};
};

// Lays out a 4:2:0 picture of whole tiles in `s`, every row 64-byte aligned.
Planes Layout(Scratch& s, int tiles_x, int tiles_y, uint8_t** writable) {
  const int ys = Align64(tiles_x * kTile), cs = Align64(tiles_x * kChromaTile);
  const size_t yb = size_t(ys) * tiles_y * kTile, cb = size_t(cs) * tiles_y * kChromaTile;
  uint8_t* base = s.Get(yb + 2 * cb);
  writable[0] = base;
  writable[1] = base + yb;
  writable[2] = base + yb + cb;
  Planes p;
  for (int i = 0; i < 3; ++i) p.data[i] = writable[i];
  p.stride[0] = ys;
  p.stride[1] = p.stride[2] = cs;
  return p;
}

// Every distinct tile of a clip, in chunks (so that growing never copies what is there).
class TileStore {
 public:
  uint32_t Add(const uint8_t* tile) {
    if (count_ % kTilesPerChunk == 0)
      chunks_.push_back(std::make_unique<uint8_t[]>(kTilesPerChunk * kTileBytes));
    std::memcpy(chunks_.back().get() + (count_ % kTilesPerChunk) * kTileBytes, tile, kTileBytes);
    return count_++;
  }
  const uint8_t* Get(uint32_t id) const {
    return chunks_[id / kTilesPerChunk].get() + (id % kTilesPerChunk) * kTileBytes;
  }
  size_t count() const { return count_; }
  size_t bytes() const { return chunks_.size() * kTilesPerChunk * kTileBytes; }

 private:
  std::vector<std::unique_ptr<uint8_t[]>> chunks_;
  uint32_t count_ = 0;
};

uint64_t HashTile(const uint8_t* p) {
  uint64_t h = 0x9E3779B97F4A7C15ull;
  for (size_t i = 0; i < kTileBytes; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
  }
  return h;
}

class FfmpegClip final : public VideoClip {
 public:
  int tiles_x = 0, tiles_y = 0;
  AVPixelFormat format = AV_PIX_FMT_YUV420P;  // or AV_PIX_FMT_YUVJ420P, full range
  TileStore tiles;
  std::vector<std::vector<uint32_t>> layouts;  // per picture, its tiles row by row
  std::unique_ptr<SwsContext, ScalerFreer> to_rgba;

  void PictureRgba(size_t picture, uint8_t* rgba) const override {
    uint8_t* planes[3];
    const Planes p = Layout(in_, tiles_x, tiles_y, planes);
    const std::vector<uint32_t>& layout = layouts[picture];
    for (int ty = 0; ty < tiles_y; ++ty) {
      for (int tx = 0; tx < tiles_x; ++tx) {
        const uint8_t* t = tiles.Get(layout[size_t(ty) * tiles_x + tx]);
        for (int r = 0; r < kTile; ++r)
          std::memcpy(planes[0] + size_t(ty * kTile + r) * p.stride[0] + tx * kTile, t + r * kTile,
                      kTile);
        for (int c = 1; c <= 2; ++c) {
          const uint8_t* src = t + kLumaBytes + (c - 1) * kChromaBytes;
          for (int r = 0; r < kChromaTile; ++r)
            std::memcpy(planes[c] + size_t(ty * kChromaTile + r) * p.stride[c] + tx * kChromaTile,
                        src + r * kChromaTile, kChromaTile);
        }
      }
    }
    const int row = width * 4;
    const int stride = Align64(row);
    uint8_t* out = out_.Get(size_t(stride) * height);
    uint8_t* dst[4] = {out, nullptr, nullptr, nullptr};
    const int strides[4] = {stride, 0, 0, 0};
    sws_scale(to_rgba.get(), p.data, p.stride, 0, height, dst, strides);
    for (int y = 0; y < height; ++y)
      std::memcpy(rgba + size_t(y) * row, out + size_t(y) * stride, size_t(row));
  }

  size_t BytesHeld() const override {
    size_t n = tiles.bytes();
    for (const auto& l : layouts) n += l.capacity() * sizeof(uint32_t);
    return n;
  }

 private:
  mutable Scratch in_, out_;
};

// What one decode keeps while it reads: the stream's clock, the tiles seen so far by content, and
// the pictures so far.
class FrameSink {
 public:
  FrameSink(FfmpegClip& clip, const AVStream& stream, double frame_time)
      : clip_(clip), base_(av_q2d(stream.time_base)), frame_time_(frame_time) {
    if (stream.start_time != AV_NOPTS_VALUE) start_ = stream.start_time;
  }

  // Cuts one decoded frame into tiles and appends it. False (with the reason) when it cannot be
  // used.
  bool Take(const AVFrame& f, std::string* why) {
    if (clip_.times.empty()) {
      clip_.width = f.width;
      clip_.height = f.height;
      clip_.tiles_x = (f.width + kTile - 1) / kTile;
      clip_.tiles_y = (f.height + kTile - 1) / kTile;
      clip_.format = f.format == AV_PIX_FMT_YUVJ420P ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    } else if (f.width != clip_.width || f.height != clip_.height) {
      *why = fmt::format("its frames change size ({}x{}, then {}x{})", clip_.width, clip_.height,
                         f.width, f.height);
      return false;
    }
    Planes src;
    if (f.format == clip_.format) {
      for (int i = 0; i < 3; ++i) {
        src.data[i] = f.data[i];
        src.stride[i] = f.linesize[i];
      }
    } else if (!To420(f, &src, why)) {
      return false;
    }
    std::vector<uint32_t> layout = Cut(src);

    double t = clip_.times.empty() ? 0 : clip_.times.back() + frame_time_;
    if (f.best_effort_timestamp != AV_NOPTS_VALUE) {
      if (!start_) start_ = f.best_effort_timestamp;
      t = double(f.best_effort_timestamp - *start_) * base_;
    }
    // Times run from 0 and only forwards, whatever the file's stamps say.
    if (clip_.times.empty()) t = 0;
    if (!clip_.times.empty() && t <= clip_.times.back()) t = clip_.times.back() + frame_time_;
    clip_.times.push_back(t);
    // A frame whose every tile is the one before's holds that picture.
    if (clip_.layouts.empty() || layout != clip_.layouts.back()) {
      layout.shrink_to_fit();
      clip_.layouts.push_back(std::move(layout));
    }
    clip_.pictures.push_back(static_cast<uint32_t>(clip_.layouts.size() - 1));
    return true;
  }

 private:
  // Converts a frame in another pixel format into the clip's 4:2:0, in the scratch image.
  bool To420(const AVFrame& f, Planes* out, std::string* why) {
    scaler_.reset(sws_getCachedContext(scaler_.release(), f.width, f.height,
                                       static_cast<AVPixelFormat>(f.format), f.width, f.height,
                                       clip_.format, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler_) {
      *why = fmt::format("its pixel format {} cannot be converted", f.format);
      return false;
    }
    uint8_t* planes[3];
    *out = Layout(scratch_, clip_.tiles_x, clip_.tiles_y, planes);
    uint8_t* dst[4] = {planes[0], planes[1], planes[2], nullptr};
    sws_scale(scaler_.get(), f.data, f.linesize, 0, f.height, dst, out->stride);
    return true;
  }

  // The frame's tiles, each found among those already stored (the same place in the picture
  // before, then anywhere by content) or stored anew.
  std::vector<uint32_t> Cut(const Planes& src) {
    const int w[3] = {clip_.width, (clip_.width + 1) / 2, (clip_.width + 1) / 2};
    const int h[3] = {clip_.height, (clip_.height + 1) / 2, (clip_.height + 1) / 2};
    const std::vector<uint32_t>* before = clip_.layouts.empty() ? nullptr : &clip_.layouts.back();
    std::vector<uint32_t> layout;
    layout.reserve(size_t(clip_.tiles_x) * clip_.tiles_y);
    uint8_t tile[kTileBytes];
    for (int ty = 0; ty < clip_.tiles_y; ++ty) {
      for (int tx = 0; tx < clip_.tiles_x; ++tx) {
        std::memset(tile, 0, sizeof tile);
        uint8_t* dst = tile;
        for (int c = 0; c < 3; ++c) {
          const int side = c == 0 ? kTile : kChromaTile;
          const int x0 = tx * side, y0 = ty * side;
          const int cols = std::min(side, w[c] - x0), rows = std::min(side, h[c] - y0);
          for (int r = 0; r < rows; ++r)
            std::memcpy(dst + r * side, src.data[c] + size_t(y0 + r) * src.stride[c] + x0,
                        size_t(cols));
          dst += size_t(side) * side;
        }
        const size_t at = layout.size();
        if (before && std::memcmp(clip_.tiles.Get((*before)[at]), tile, kTileBytes) == 0) {
          layout.push_back((*before)[at]);
          continue;
        }
        const uint64_t hash = HashTile(tile);
        auto it = seen_.find(hash);
        if (it != seen_.end() && std::memcmp(clip_.tiles.Get(it->second), tile, kTileBytes) == 0) {
          layout.push_back(it->second);
          continue;
        }
        const uint32_t id = clip_.tiles.Add(tile);
        if (it == seen_.end()) seen_.emplace(hash, id);
        layout.push_back(id);
      }
    }
    return layout;
  }

  FfmpegClip& clip_;
  double base_;
  double frame_time_;
  std::optional<int64_t> start_;
  std::unique_ptr<SwsContext, ScalerFreer> scaler_;
  Scratch scratch_;
  std::unordered_map<uint64_t, uint32_t> seen_;  // a stored tile for each content hash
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
  // Up to four threads: each holds frames of its own (all of the machine's took 15 MB more at its
  // peak than one, on 15 cores), while four load about as fast as all of them.
  decoder->thread_count = 4;
  if (int rc = avcodec_open2(decoder.get(), codec, nullptr); rc < 0)
    return fail(fmt::format("cannot open the {} decoder: {}", codec->name, AvError(rc)));

  const AVRational rate = av_guess_frame_rate(format.get(), stream, nullptr);
  const double frame_time = rate.num > 0 && rate.den > 0 ? double(rate.den) / rate.num : 1.0 / 30;
  auto clip = std::make_shared<FfmpegClip>();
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
  if (rc != AVERROR_EOF && clip->times.empty())
    return fail(fmt::format("cannot read the clip: {}", AvError(rc)));
  avcodec_send_packet(decoder.get(), nullptr);  // the frames the decoder still holds
  if (!drain()) return fail(why);

  if (clip->times.empty())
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
  clip->to_rgba.reset(sws_getContext(clip->width, clip->height, clip->format, clip->width,
                                     clip->height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr,
                                     nullptr));
  if (!clip->to_rgba) return fail("its pictures cannot be converted to RGBA");
  return clip;
}

}  // namespace qm
