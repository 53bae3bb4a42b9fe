/*
 * Runs coroutines as tasks, each resumed from the point where it last suspended. An awaitable
 * stores that point and the wait's condition in the task; Tick then moves the clock, resumes the
 * tasks whose condition holds and sweeps out the ended ones. Awaited child coroutines share the
 * root's task. Tasks are looked up by id, so a handle to a task already removed reads as not
 * running.
 */
#include "engine/sequence.h"

#include <algorithm>

#include "engine/debug.h"

namespace qm {
namespace {
// Game time is a sum of frame steps; a wait that lands within this margin of a frame counts as due.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

// Hands control straight to the awaiting parent, or back to Resume when there is none. The frame
// stays suspended here, so its promise can still be read for done and error.
std::coroutine_handle<> Seq::FinalAwaiter::await_suspend(Handle h) noexcept {
  auto& p = h.promise();
  p.done = true;
  if (p.continuation) return p.continuation;
  return std::noop_coroutine();
}

bool SequenceHandle::Running() const {
  return scheduler_ && scheduler_->Running(id_);
}
void SequenceHandle::Cancel() {
  if (scheduler_) scheduler_->Cancel(id_);
}

bool SequenceHandle::Awaiter::await_ready() const noexcept {
  return !scheduler || !scheduler->Running(id);
}
bool SequenceHandle::Awaiter::await_suspend(Seq::Handle h) noexcept {
  Task* t = h.promise().task;
  // The innermost coroutine is kept, not the root, so a wait inside a child continues in that
  // child.
  t->resume_point = h;
  t->wait = WaitKind::Sequence;
  t->awaited = id;
  t->wait_frame = t->scheduler->frame_;
  return true;
}

bool Wait::await_suspend(Seq::Handle h) noexcept {
  Task* t = h.promise().task;
  t->resume_point = h;
  t->wait = WaitKind::Time;
  t->until = t->scheduler->now_ + seconds;
  t->wait_frame = t->scheduler->frame_;
  return true;
}

bool NextFrame::await_suspend(Seq::Handle h) noexcept {
  Task* t = h.promise().task;
  t->resume_point = h;
  t->wait = WaitKind::Frame;
  t->wait_frame = t->scheduler->frame_;
  return true;
}

bool Until::await_suspend(Seq::Handle h) noexcept {
  Task* t = h.promise().task;
  t->resume_point = h;
  t->wait = WaitKind::Until;
  t->predicate = std::move(predicate);
  t->wait_frame = t->scheduler->frame_;
  return true;
}

Scheduler::~Scheduler() {
  CancelAll();
}

SequenceHandle Scheduler::Start(Seq seq, Object* owner, std::string label) {
  if (!seq.Valid()) return {};
  auto task = std::make_unique<Task>();
  task->id = next_id_++;
  task->owner = owner;
  task->label = std::move(label);
  task->scheduler = this;
  task->root = std::move(seq);
  // The task must be set before the first resume, because the awaitables reach the scheduler
  // through it.
  task->root.h_.promise().task = task.get();
  task->resume_point = task->root.h_;
  Task& t = *task;
  const uint64_t id = t.id;
  tasks_.push_back(std::move(task));
  Resume(t);
  return {this, id};
}

void Scheduler::Resume(Task& t) {
  t.wait = WaitKind::None;
  t.predicate = nullptr;
  t.running = true;
  t.resume_point.resume();
  t.running = false;
  auto& p = t.root.h_.promise();
  if (p.done) {
    if (p.error) {
      try {
        std::rethrow_exception(p.error);
      } catch (const std::exception& e) {
        Debug::LogException("sequence '" + t.label + "': " + e.what());
      } catch (...) {
        Debug::LogException("sequence '" + t.label + "': unknown failure");
      }
    }
    Finish(t);
  } else if (t.finished) {
    // Cancelled while it ran: its frame can go now that it is suspended.
    Finish(t);
  }
}

void Scheduler::Finish(Task& t) {
  t.finished = true;
  t.wait = WaitKind::None;
  t.predicate = nullptr;
  t.root = Seq();  // destroys the coroutine frame and every child it was awaiting
}

// The wait_frame test keeps a wait begun in this frame from ending in it, even when the pass
// reaches a newly appended task. A 0.5 second wait begun at 1.0 is due at 1.5, and a clock of
// 1.4999995 passes thanks to the margin. Sequence waits skip the frame test, so they can end in
// the frame they began.
bool Scheduler::Ready(const Task& t) const {
  switch (t.wait) {
    case WaitKind::Time:
      return t.wait_frame < frame_ && now_ + kTimeEpsilon >= t.until;
    case WaitKind::Frame:
      return t.wait_frame < frame_;
    case WaitKind::Until:
      return t.wait_frame < frame_ && t.predicate && t.predicate();
    case WaitKind::Sequence:
      return !Running(t.awaited);
    case WaitKind::None:
      return false;
  }
  return false;
}

void Scheduler::Tick(double now, uint64_t frame) {
  now_ = now;
  frame_ = frame;
  ticking_ = true;
  // Sequences started during the pass are appended and already ran up to their first wait.
  for (size_t i = 0; i < tasks_.size(); ++i) {
    // The task lives on the heap, so this reference holds even if the resumed coroutine starts
    // others and the list grows.
    Task& t = *tasks_[i];
    if (!t.finished && !t.running && Ready(t)) Resume(t);
  }
  // Sequences waiting on another that ended later in this pass continue in this frame too.
  for (bool again = true; again;) {
    // With A awaiting B and B awaiting C, listed in that order, C's end lets B finish in one round
    // and A go on in the next; a round that resumes nothing ends the loop.
    again = false;
    for (size_t i = 0; i < tasks_.size(); ++i) {
      Task& t = *tasks_[i];
      if (!t.finished && !t.running && t.wait == WaitKind::Sequence && Ready(t)) {
        Resume(t);
        again = true;
      }
    }
  }
  ticking_ = false;
  std::erase_if(tasks_, [](const std::unique_ptr<Task>& t) { return t->finished && !t->running; });
}

Task* Scheduler::Find(uint64_t id) const {
  for (const auto& t : tasks_)
    if (t->id == id) return t.get();
  return nullptr;
}

bool Scheduler::Running(uint64_t id) const {
  const Task* t = Find(id);
  return t && !t->finished;
}

void Scheduler::Cancel(uint64_t id) {
  Task* t = Find(id);
  if (!t || t->finished) return;
  if (t->running) {
    t->finished = true;  // destroyed once it next suspends
    return;
  }
  Finish(*t);
}

void Scheduler::CancelWhere(const std::function<bool(const Object*)>& owned_by) {
  for (size_t i = 0; i < tasks_.size(); ++i) {
    Task& t = *tasks_[i];
    if (t.owner && !t.finished && owned_by(t.owner)) Cancel(t.id);
  }
  // During a tick the list must keep its indexes, so removal is left to the end of Tick.
  if (!ticking_) {
    std::erase_if(tasks_,
                  [](const std::unique_ptr<Task>& t) { return t->finished && !t->running; });
  }
}

void Scheduler::CancelAll() {
  for (size_t i = 0; i < tasks_.size(); ++i) Cancel(tasks_[i]->id);
  if (!ticking_) {
    std::erase_if(tasks_,
                  [](const std::unique_ptr<Task>& t) { return t->finished && !t->running; });
  }
}

size_t Scheduler::RunningCount() const {
  return std::count_if(tasks_.begin(), tasks_.end(), [](const auto& t) { return !t->finished; });
}

}  // namespace qm
