/*
 * Checks two ways of handing over work: closures posted to the main loop and handlers subscribed
 * to an event. Posted closures wait in a queue until a frame of the engine, or a direct Drain,
 * runs them. Both are changed from inside a running callback, and what is added there must wait
 * for the next pass.
 */
#include "engine/main_loop_dispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "platform/event.h"

namespace qm {
namespace {

TEST(MainLoopDispatcher, RunsPostsInOrderAtTheNextFrameAndLaterPostsTheFrameAfter) {
  Engine engine{Platform{}};
  std::vector<std::string> ran;
  engine.dispatcher().Post([&] {
    ran.push_back("a");
    engine.dispatcher().Post([&] { ran.push_back("c"); });  // posted while draining
  });
  engine.dispatcher().Post([&] { ran.push_back("b"); });
  EXPECT_TRUE(ran.empty());
  engine.Step(1.0 / 60);
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
  engine.Step(1.0 / 60);
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(MainLoopDispatcher, PostsFromOtherThreadsAllArrive) {
  MainLoopDispatcher d;
  int count = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      // The increment needs no lock: the threads only post, and the closures run in Drain on the
      // test's own thread, after the joins. Four threads with 250 posts each give 1000.
      for (int i = 0; i < 250; ++i) d.Post([&] { ++count; });
    });
  for (auto& t : threads) t.join();
  d.Drain();
  EXPECT_EQ(count, 1000);
}

TEST(Event, UnsubscribedHandlersStopAndARaiseCallsThoseSubscribedWhenItStarted) {
  Event<int> e;
  std::vector<int> got;
  Event<int>::Token second = 0;
  const Event<int>::Token first = e.Subscribe([&](int v) {
    got.push_back(v);
    e.Unsubscribe(second);                           // still called in this raise
    e.Subscribe([&](int w) { got.push_back(-w); });  // not called in this raise
  });
  second = e.Subscribe([&](int v) { got.push_back(v * 10); });
  e.Raise(1);
  EXPECT_EQ(got, (std::vector<int>{1, 10}));
  EXPECT_TRUE(e.Unsubscribe(first));
  EXPECT_FALSE(e.Unsubscribe(first));
  got.clear();
  e.Raise(2);
  // Only the handler added during the first raise is left, and it negates its value.
  EXPECT_EQ(got, (std::vector<int>{-2}));
  EXPECT_EQ(e.Count(), 1u);
}

}  // namespace
}  // namespace qm
