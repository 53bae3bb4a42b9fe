// A list of handlers raised together: subscribe for a token, unsubscribe by it. Raising calls the
// handlers subscribed when it starts, in subscription order; any thread may subscribe or raise.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace qm {

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;
  using Token = uint64_t;

  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  Token Subscribe(Handler h) {
    std::lock_guard lock(mutex_);
    handlers_.emplace_back(++last_, std::move(h));
    return last_;
  }
  // False if no handler has that token (already gone).
  bool Unsubscribe(Token t) {
    std::lock_guard lock(mutex_);
    for (auto it = handlers_.begin(); it != handlers_.end(); ++it)
      if (it->first == t) {
        handlers_.erase(it);
        return true;
      }
    return false;
  }
  size_t Count() const {
    std::lock_guard lock(mutex_);
    return handlers_.size();
  }
  void Raise(Args... args) const {
    std::vector<std::pair<Token, Handler>> now;
    {
      std::lock_guard lock(mutex_);
      now = handlers_;
    }
    for (auto& [token, h] : now)
      if (h) h(args...);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<Token, Handler>> handlers_;
  Token last_ = 0;
};

}  // namespace qm
