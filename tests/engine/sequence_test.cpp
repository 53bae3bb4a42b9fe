/*
 * Steps coroutine sequences through frames of 1/60 s and checks in which frame their parts run. An
 * object starts a sequence, which runs at once up to its first wait; later frames resume it when
 * its wait, condition, child or awaited sequence is done. The handle from the start call tells
 * whether it still runs and can cancel it. Where the order matters, the bodies write notes stamped
 * with the frame number into a shared log, so one comparison covers both order and timing.
 */
#include "engine/sequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/test_scene.h"

namespace qm {
namespace {

using test::EngineFixture;

class SequenceTest : public ::testing::Test, public EngineFixture {
 protected:
  std::vector<std::string> log;
  void Note(const std::string& s) { log.push_back(s + "@" + std::to_string(engine.frame())); }
};

TEST_F(SequenceTest, StartRunsAtOnceUpToTheFirstWait) {
  Object& o = Make("o");
  // The lambda is kept in a named local because its captures live in the closure and not in the
  // coroutine's frame. A temporary closure would be gone by the time the sequence resumes after
  // its wait.
  auto body = [&]() -> Seq {
    Note("a");
    co_await NextFrame();
    Note("b");
  };
  o.StartSequence(body());
  EXPECT_EQ(log, (std::vector<std::string>{"a@0"}));
  Frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"a@0", "b@1"}));
}

// A wait of t resumes on the first frame at which t seconds have passed: 60 frames of 1/60 s for
// a wait of one second, never the 59th, and the tiny remainder of a sum of steps does not count.
TEST_F(SequenceTest, WaitResumesOnTheFirstFrameAtWhichTheTimeHasPassed) {
  struct Case {
    double seconds;
    uint64_t frame;
  };
  // The frame is the wait times 60, rounded up, and at least 1: 0.999 s is 59.94 frames, so 60,
  // while 1.001 s is 60.06, so 61. A wait of zero still gives up the current frame.
  for (Case c : {Case{1.0, 60}, Case{0.5, 30}, Case{0.05, 3}, Case{0.01, 1}, Case{0.0, 1},
                 Case{0.999, 60}, Case{1.001, 61}}) {
    // The engine runs on from case to case, so the frames are counted from here.
    const uint64_t start = engine.frame();
    uint64_t resumed = 0;
    auto body = [&]() -> Seq {
      co_await Wait{c.seconds};
      resumed = engine.frame();
    };
    Make("w").StartSequence(body());
    Frames(70);
    EXPECT_EQ(resumed - start, c.frame) << "wait " << c.seconds;
  }
}

TEST_F(SequenceTest, UntilGoesOnAtOnceWhenTheConditionAlreadyHolds) {
  bool flag = true;
  auto body = [&]() -> Seq {
    co_await Until{[&] { return flag; }};
    Note("passed");
    flag = false;
    co_await Until{[&] { return flag; }};
    Note("again");
  };
  Make("o").StartSequence(body());
  EXPECT_EQ(log, (std::vector<std::string>{"passed@0"}));
  Frames(5);
  EXPECT_EQ(log.size(), 1u);
  // The flag changes between frames 5 and 6, and the condition is looked at again only when a
  // frame runs.
  flag = true;
  Frames(1);
  EXPECT_EQ(log.back(), "again@6");
}

TEST_F(SequenceTest, AwaitingAChildRunsItInlineAndContinuesTheMomentItEnds) {
  auto child = [&]() -> Seq {
    Note("child start");
    co_await Wait{0.1};
    Note("child end");
  };
  auto parent = [&]() -> Seq {
    Note("parent start");
    co_await child();
    Note("parent after");
  };
  Make("o").StartSequence(parent());
  Frames(10);
  EXPECT_EQ(log, (std::vector<std::string>{"parent start@0", "child start@0", "child end@6",
                                           "parent after@6"}));
}

TEST_F(SequenceTest, AwaitingAHandleContinuesInTheFrameTheOtherEnds) {
  Object& o = Make("o");
  // The waiter is started first, so it is earlier in the pass than the sequence it waits for.
  SequenceHandle other;
  auto waiter = [&]() -> Seq {
    // This wait is needed: the waiter's first step runs inside StartSequence, before the handle it
    // captured by reference has been assigned. By frame 1 it holds the second sequence.
    co_await NextFrame();
    co_await other;
    Note("waiter");
  };
  auto work = [&]() -> Seq {
    co_await Wait{0.05};
    Note("work");
  };
  o.StartSequence(waiter());
  other = o.StartSequence(work());
  Frames(5);
  EXPECT_EQ(log, (std::vector<std::string>{"work@3", "waiter@3"}));
}

TEST_F(SequenceTest, CancelEndsTheSequenceAndItsChildrenAndWakesItsWaiters) {
  Object& o = Make("o");
  bool child_destroyed = false;
  // Lives in the child's coroutine frame, so its destructor shows that cancelling the parent
  // really destroyed the suspended child and did not just stop resuming it.
  struct Guard {
    bool* flag;
    ~Guard() { *flag = true; }
  };
  auto child = [&]() -> Seq {
    Guard g{&child_destroyed};
    co_await Wait{10};
    Note("never");
  };
  auto parent = [&]() -> Seq { co_await child(); };
  SequenceHandle h = o.StartSequence(parent());
  auto waiter = [&]() -> Seq {
    co_await h;
    Note("woken");
  };
  o.StartSequence(waiter());
  Frames(2);
  EXPECT_TRUE(h.Running());
  h.Cancel();
  EXPECT_FALSE(h.Running());
  EXPECT_TRUE(child_destroyed);
  Frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"woken@3"}));
}

TEST_F(SequenceTest, ASequenceMayCancelItselfAndStopsAtItsNextWait) {
  SequenceHandle self;
  auto body = [&]() -> Seq {
    // The first step runs before StartSequence returns, when self is still empty; cancelling there
    // would not reach this sequence.
    co_await NextFrame();
    self.Cancel();
    Note("rest of step");
    co_await NextFrame();
    Note("never");
  };
  self = Make("o").StartSequence(body());
  Frames(3);
  EXPECT_EQ(log, (std::vector<std::string>{"rest of step@1"}));
  EXPECT_FALSE(self.Running());
}

TEST_F(SequenceTest, DestroyingTheOwnerEndsItsSequencesAtTheEndOfTheFrame) {
  Object& owner = Make("owner");
  Object& other = Make("other");
  int ticks_owner = 0, ticks_other = 0;
  // The counter is passed as a parameter, which is copied into the coroutine's frame, so the body
  // does not depend on the closure and one lambda can serve both objects.
  auto counter = [](int* n) -> Seq {
    for (;;) {
      ++*n;
      co_await NextFrame();
    }
  };
  SequenceHandle a = owner.StartSequence(counter(&ticks_owner));
  other.StartSequence(counter(&ticks_other));
  Frames(2);
  owner.Destroy();
  EXPECT_TRUE(a.Running());  // removal waits for the end of the frame
  Frames(1);
  EXPECT_FALSE(a.Running());
  Frames(2);
  // One tick at the start, two in the first frames, and one more in the frame at whose end the
  // owner is removed.
  EXPECT_EQ(ticks_owner, 4);
  EXPECT_EQ(ticks_other, 6);
}

TEST_F(SequenceTest, ReplacingTheSceneEndsItsSequencesButKeepsThoseOfKeptObjects) {
  Object& local = Make("local");
  Object& kept = Make("kept");
  kept.KeepAcrossScenes();
  int a = 0, b = 0;
  auto counter = [](int* n) -> Seq {
    for (;;) {
      ++*n;
      co_await NextFrame();
    }
  };
  SequenceHandle ha = local.StartSequence(counter(&a));
  SequenceHandle hb = kept.StartSequence(counter(&b));
  engine.AdoptScene(std::make_unique<Scene>(engine, "Next"));
  Frames(2);
  EXPECT_FALSE(ha.Running());
  EXPECT_TRUE(hb.Running());
  // Only the tick from the start: the local object's sequence gets no further step once the new
  // scene is adopted, while the kept one ticks in both frames.
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 3);
  EXPECT_NE(engine.Find("kept"), nullptr);
  EXPECT_EQ(engine.Find("local"), nullptr);
}

TEST_F(SequenceTest, AFailureInsideASequenceIsLoggedAndEndsOnlyThatSequence) {
  auto bad = [&]() -> Seq {
    co_await NextFrame();
    throw std::runtime_error("boom");
  };
  auto good = [&]() -> Seq {
    co_await Wait{0.1};
    Note("good");
  };
  Object& o = Make("o");
  SequenceHandle h = o.StartSequence(bad());
  // Started after the failing one on the same object, so it is still to be stepped when the
  // exception is thrown in frame 1, and must reach its end at frame 6.
  o.StartSequence(good());
  Frames(10);
  EXPECT_FALSE(h.Running());
  EXPECT_EQ(log, (std::vector<std::string>{"good@6"}));
}

}  // namespace
}  // namespace qm
