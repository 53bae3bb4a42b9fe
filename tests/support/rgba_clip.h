// A video clip made in memory for tests: its pictures kept as straight RGBA as given, handed out
// as they are, and a count of how many times one was asked for.
#pragma once

#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/video.h"

namespace qm::test {

class RgbaClip : public VideoClip {
 public:
  // The RGBA of each picture (width x height x 4 bytes).
  std::vector<std::vector<uint8_t>> rgba;
  mutable size_t asked = 0;

  // Appends a frame at `t` showing a new picture of `px`, or, with `held`, the picture before.
  void AddFrame(double t, std::vector<uint8_t> px, bool held = false) {
    times.push_back(t);
    if (!held) rgba.push_back(std::move(px));
    pictures.push_back(static_cast<uint32_t>(rgba.size() - 1));
  }

  void PictureRgba(size_t picture, uint8_t* out) const override {
    if (picture >= rgba.size()) throw std::out_of_range("no such picture");
    ++asked;
    std::memcpy(out, rgba[picture].data(), rgba[picture].size());
  }
  size_t BytesHeld() const override {
    size_t n = 0;
    for (const auto& p : rgba) n += p.size();
    return n;
  }
};

}  // namespace qm::test
