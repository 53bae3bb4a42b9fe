// Full-screen video playback of a packaged clip; reports when it has finished.
#pragma once

#include <string>

namespace qm {

class Video {
 public:
  virtual ~Video() = default;
  virtual void Play(const std::string& clip) = 0;
  virtual void Stop() = 0;
  virtual bool Playing() const = 0;
  virtual void Update(double dt) { (void)dt; }
};

}  // namespace qm
