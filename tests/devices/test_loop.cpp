// Our own event loop, with no Qt: what another thread posts arrives in order
// on the loop's thread, a call deferred from a handler runs after it, a
// handler may run the loop inside without reordering anything, and the
// bounded wait says when it ran out.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "devices/loop.h"
#include "devices/wake.h"

namespace {

constexpr int kFailMs = 10000;  // only a broken loop waits this long

TEST(Loop, PostsAndNotesFromAnotherThreadArriveInOrderOnTheLoopsThread)
{
  Loop loop;
  ASSERT_TRUE(loop.Valid());
  EXPECT_EQ(EventLoop::OfThisThread(), &loop);
  const std::thread::id here = std::this_thread::get_id();

  std::vector<int> calls;
  std::vector<WAVEHDR*> notes;
  bool elsewhere = false;
  LoopWaveOutTarget target(loop, [&](const WaveOutNote& n) {
    elsewhere |= std::this_thread::get_id() != here;
    notes.push_back(n.header);
  });
  std::vector<WAVEHDR> headers(500);
  std::thread poster([&] {
    for (int i = 0; i < 500; ++i) {
      loop.Post([&, i] {
        elsewhere |= std::this_thread::get_id() != here;
        calls.push_back(i);
      });
      target.Post({MM_WOM_DONE, 1, &headers[static_cast<std::size_t>(i)], 0});
    }
  });
  poster.join();
  EXPECT_TRUE(calls.empty() && notes.empty()) << "nothing runs until the loop does";

  ASSERT_TRUE(loop.RunUntil([&] { return calls.size() == 500 && notes.size() == 500; }, kFailMs));
  EXPECT_FALSE(elsewhere);
  for (int i = 0; i < 500; ++i) {
    ASSERT_EQ(calls[static_cast<std::size_t>(i)], i);
    ASSERT_EQ(notes[static_cast<std::size_t>(i)], &headers[static_cast<std::size_t>(i)]);
  }
}

TEST(Loop, ALaterCallRunsAfterItsHandlerAndNotOnceItsWatchHasGone)
{
  Loop loop;
  WakeUp wake;
  std::vector<std::string> order;
  std::unique_ptr<EventLoop::Watch> watch;
  watch = wake.Listen([&] {
    wake.Clear();
    watch->Later([&] { order.push_back("later"); });
    order.push_back("handler ends");
  });
  ASSERT_TRUE(watch);
  wake.Signal();
  ASSERT_TRUE(loop.RunUntil([&] { return order.size() == 2; }, kFailMs));
  EXPECT_EQ(order, (std::vector<std::string>{"handler ends", "later"}));

  // Deferred, then the watch goes before the loop gets to it: dropped.
  watch->Later([&] { order.push_back("dropped"); });
  watch.reset();
  bool ran = false;
  loop.Post([&] { ran = true; });
  ASSERT_TRUE(loop.RunUntil([&] { return ran; }, kFailMs));
  EXPECT_EQ(order.size(), 2u);
}

TEST(Loop, AHandlerThatRunsTheLoopInsideKeepsTheOrderAndIsNotReentered)
{
  Loop loop;
  std::vector<std::string> order;
  const auto last_is = [&](const char* what) { return !order.empty() && order.back() == what; };
  // The calls after a call that runs the loop inside run there, in order.
  loop.Post([&] {
    order.push_back("a begins");
    EXPECT_TRUE(loop.RunUntil([&] { return last_is("c"); }, kFailMs));
    order.push_back("a ends");
  });
  loop.Post([&] { order.push_back("b"); });
  loop.Post([&] { order.push_back("c"); });
  ASSERT_TRUE(loop.RunUntil([&] { return last_is("a ends"); }, kFailMs));
  EXPECT_EQ(order, (std::vector<std::string>{"a begins", "b", "c", "a ends"}));

  // A wake-up signalled again while its handler runs the loop is heard
  // once the handler has returned.
  order.clear();
  WakeUp wake;
  const auto watch = wake.Listen([&] {
    wake.Clear();
    if (!order.empty()) {
      order.push_back("wake again");
      return;
    }
    order.push_back("wake begins");
    wake.Signal();
    EXPECT_FALSE(loop.RunUntil([] { return false; }, 20));
    order.push_back("wake ends");
  });
  wake.Signal();
  ASSERT_TRUE(loop.RunUntil([&] { return last_is("wake again"); }, kFailMs));
  EXPECT_EQ(order, (std::vector<std::string>{"wake begins", "wake ends", "wake again"}));
}

TEST(Loop, TheBoundedWaitSaysWhetherItsConditionCameTrue)
{
  Loop loop;
  EXPECT_FALSE(loop.RunUntil([] { return false; }, 20));
  EXPECT_FALSE(loop.RunUntil([] { return false; }, 0));
  EXPECT_TRUE(loop.RunUntil([] { return true; }, 0)) << "a condition met already is met in no time";
  bool posted = false;
  std::thread poster([&] { loop.Post([&] { posted = true; }); });
  EXPECT_TRUE(loop.RunUntil([&] { return posted; }, -1)) << "blocks until the post, for ever if need be";
  poster.join();
}

TEST(Loop, AThreadHasTheLoopThatLivesOnItAndNoneElsewhere)
{
  EXPECT_EQ(EventLoop::OfThisThread(), nullptr) << "no Qt here, so no fallback";
  {
    Loop outer;
    {
      Loop inner;
      EXPECT_EQ(EventLoop::OfThisThread(), &inner);
      EventLoop* other = &inner;
      std::thread([&] { other = EventLoop::OfThisThread(); }).join();
      EXPECT_EQ(other, nullptr);
    }
    EXPECT_EQ(EventLoop::OfThisThread(), &outer);
  }
  EXPECT_EQ(EventLoop::OfThisThread(), nullptr);
  WakeUp wake;
  EXPECT_EQ(wake.Listen([] {}), nullptr);
}

}  // namespace
