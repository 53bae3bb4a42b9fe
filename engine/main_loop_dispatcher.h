// Actions posted from any thread and run later on the main loop, in posting order: how events
// of outside services (ads above all) reach game code. The engine drains it once a frame, before
// components update; an action posted while draining runs in the next frame.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace qm {

class MainLoopDispatcher {
 public:
  void Post(std::function<void()> action) {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(action));
  }
  // Runs what was posted before the call, in order. Main thread only.
  void Drain() {
    std::vector<std::function<void()>> now;
    {
      std::lock_guard lock(mutex_);
      now.swap(pending_);
    }
    for (auto& a : now)
      if (a) a();
  }
  size_t Pending() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> pending_;
};

}  // namespace qm
