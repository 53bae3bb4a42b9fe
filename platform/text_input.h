// Text entry from the device's keyboard and input method: a text field starts it while it has
// focus and receives what the player types (committed text, the composition still being
// converted, erasures). It holds the field it feeds, never the text; a front end hooks its
// device in (SDL's text input), headless runs type through Feed.
#pragma once

#include <functional>
#include <string_view>

#include "engine/math.h"

namespace qm {

// Where typed text goes (a text field).
class TextSink {
 public:
  virtual ~TextSink() = default;
  // Text the input method committed (UTF-8): appended at the caret.
  virtual void OnTextInput(std::string_view utf8) = 0;
  // The composition being converted (UTF-8; empty when it ended), with the input method's
  // cursor in characters from its start.
  virtual void OnTextComposition(std::string_view utf8, int cursor) = 0;
  // The erase key with no composition in progress: the character before the caret goes.
  virtual void OnTextErase() = 0;
};

class TextInput {
 public:
  // What a device does when entry starts (the field's rectangle on the reference screen, origin
  // top left, where an input method puts its candidates) and when it stops.
  struct Device {
    std::function<void(Vec2 center, Vec2 size)> start;
    std::function<void()> stop;
    // The width in reference pixels of a line of text at a font size, as it is drawn; empty:
    // an estimate (half the size for ASCII, the size for everything else).
    std::function<float(std::string_view utf8, float font_px)> measure;
  };

  // Entry into `sink` from now on (replacing the field that had it).
  void Start(TextSink& sink, Vec2 center, Vec2 size) {
    sink_ = &sink;
    if (device_.start) device_.start(center, size);
  }
  // Ends entry when `sink` has it; nothing otherwise.
  void Stop(const TextSink& sink) {
    if (sink_ != &sink) return;
    sink_ = nullptr;
    if (device_.stop) device_.stop();
  }
  // The field text goes to now, or null.
  TextSink* sink() const { return sink_; }
  // Hooks a device in (empty: none). A device already started is not told.
  void SetDevice(Device d) { device_ = std::move(d); }
  // The drawn width of a line of text (the device's measure, else the estimate).
  float Measure(std::string_view utf8, float font_px) const {
    if (device_.measure) return device_.measure(utf8, font_px);
    float w = 0;
    for (unsigned char c : utf8) {
      if (c < 0x80)
        w += font_px / 2;
      else if ((c & 0xC0) != 0x80)
        w += font_px;  // the first byte of a longer character
    }
    return w;
  }

 private:
  TextSink* sink_ = nullptr;
  Device device_;
};

}  // namespace qm
