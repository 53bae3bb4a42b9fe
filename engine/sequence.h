// Timed sequences: C++20 coroutines that read like numbered steps and wait on the game clock.
// `Seq` is the coroutine type; the `Scheduler` owns every running sequence and resumes it frame by
// frame. Semantics: starting a sequence runs it at once up to its first wait; `Wait(t)` resumes on
// the first frame at which t seconds of game time have passed since the wait began; `NextFrame()`
// resumes on the next frame; `Until(pred)` goes on at once if pred holds, otherwise on the first
// later frame on which it holds; `co_await child` runs the child inline and continues the moment
// it ends; `co_await handle` continues in the frame in which that other sequence ends.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qm {

class Object;
class Scheduler;
struct Task;

class [[nodiscard]] Seq {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept;
    void await_resume() const noexcept {}
  };

  struct promise_type {
    Task* task = nullptr;                  // the root task this frame runs under
    std::coroutine_handle<> continuation;  // the sequence awaiting this one, if any
    std::exception_ptr error;
    bool done = false;

    Seq get_return_object() { return Seq(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }
  };

  Seq() = default;
  Seq(Seq&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Seq& operator=(Seq&& o) noexcept {
    if (this != &o) {
      Reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Seq(const Seq&) = delete;
  Seq& operator=(const Seq&) = delete;
  ~Seq() { Reset(); }

  bool Valid() const { return static_cast<bool>(h_); }

  // Awaiting a child sequence runs it inline under the awaiting sequence's task.
  struct ChildAwaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept {
      child.promise().continuation = parent;
      child.promise().task = parent.promise().task;
      return child;
    }
    void await_resume() const {
      if (child && child.promise().error) std::rethrow_exception(child.promise().error);
    }
  };
  ChildAwaiter operator co_await() & noexcept { return {h_}; }
  ChildAwaiter operator co_await() && noexcept { return {h_}; }

 private:
  friend class Scheduler;
  explicit Seq(Handle h) : h_(h) {}
  void Reset() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

// A non-owning reference to a started sequence: lets its starter cancel it or wait for it.
class SequenceHandle {
 public:
  SequenceHandle() = default;
  SequenceHandle(Scheduler* s, uint64_t id) : scheduler_(s), id_(id) {}
  bool Running() const;
  void Cancel();
  uint64_t id() const { return id_; }

  struct Awaiter {
    Scheduler* scheduler;
    uint64_t id;
    bool await_ready() const noexcept;
    bool await_suspend(Seq::Handle h) noexcept;
    void await_resume() const noexcept {}
  };
  Awaiter operator co_await() const noexcept { return {scheduler_, id_}; }

 private:
  Scheduler* scheduler_ = nullptr;
  uint64_t id_ = 0;
};

enum class WaitKind : uint8_t { None, Time, Frame, Until, Sequence };

struct Task {
  uint64_t id = 0;
  Seq root;
  Object* owner = nullptr;  // the sequence ends when this object is destroyed
  std::string label;        // for dumps and error messages
  std::coroutine_handle<> resume_point;
  WaitKind wait = WaitKind::None;
  double until = 0;
  uint64_t wait_frame = 0;
  uint64_t awaited = 0;
  std::function<bool()> predicate;
  bool running = false;
  bool finished = false;
  Scheduler* scheduler = nullptr;
};

// Awaitables for use inside a Seq body.
struct Wait {
  double seconds;
  bool await_ready() const noexcept { return false; }
  bool await_suspend(Seq::Handle h) noexcept;
  void await_resume() const noexcept {}
};
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  bool await_suspend(Seq::Handle h) noexcept;
  void await_resume() const noexcept {}
};
struct Until {
  std::function<bool()> predicate;
  bool await_ready() const { return predicate(); }
  bool await_suspend(Seq::Handle h) noexcept;
  void await_resume() const noexcept {}
};

class Scheduler {
 public:
  Scheduler() = default;
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;
  ~Scheduler();

  // Runs `seq` at once up to its first wait. `owner` may be null (the sequence then lives until it
  // ends or is cancelled). The returned handle does not own the sequence.
  SequenceHandle Start(Seq seq, Object* owner = nullptr, std::string label = {});

  // One frame: `now` is the game time of the new frame. Resumes every sequence whose wait is over.
  void Tick(double now, uint64_t frame);

  bool Running(uint64_t id) const;
  void Cancel(uint64_t id);
  // Cancels every sequence whose owner matches (used when objects are destroyed).
  void CancelWhere(const std::function<bool(const Object*)>& owned_by);
  void CancelAll();

  double Now() const { return now_; }
  uint64_t Frame() const { return frame_; }
  size_t RunningCount() const;
  const std::vector<std::unique_ptr<Task>>& Tasks() const { return tasks_; }

 private:
  friend struct Wait;
  friend struct NextFrame;
  friend struct Until;
  friend struct SequenceHandle::Awaiter;
  void Resume(Task& t);
  void Finish(Task& t);
  bool Ready(const Task& t) const;
  Task* Find(uint64_t id) const;

  std::vector<std::unique_ptr<Task>> tasks_;
  uint64_t next_id_ = 1;
  double now_ = 0;
  uint64_t frame_ = 0;
  bool ticking_ = false;
};

}  // namespace qm
