// The sample thread's priority on Windows: time-critical for the thread that
// asks and no other, and left alone when turned off.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <thread>

#include "devices/realtime.h"

namespace {

struct Outcome {
  RealtimeGrant grant;
  int priority = 0;  // the thread's, read back afterwards
};

Outcome PromoteOnAThread()
{
  Outcome outcome;
  std::thread([&] {
    outcome.grant = PromoteThisThread();
    outcome.priority = GetThreadPriority(GetCurrentThread());
  }).join();
  return outcome;
}

TEST(RealtimeWindows, TheThreadThatAsksRunsTimeCritical)
{
  const Outcome o = PromoteOnAThread();
  EXPECT_EQ(o.grant.way, RealtimeWay::windows);
  EXPECT_EQ(o.priority, THREAD_PRIORITY_TIME_CRITICAL);
  EXPECT_EQ(o.grant.priority, THREAD_PRIORITY_TIME_CRITICAL);
  EXPECT_EQ(o.grant.line.rfind("the sample thread runs at time-critical priority", 0), 0u) << o.grant.line;
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
}

TEST(RealtimeWindows, TurnedOffRefusesAndLeavesThePriorityAlone)
{
  _putenv("QUORVOX_REALTIME=off");
  const Outcome o = PromoteOnAThread();
  _putenv("QUORVOX_REALTIME=");
  EXPECT_FALSE(o.grant.Granted());
  EXPECT_EQ(o.grant.line, "realtime priority turned off (QUORVOX_REALTIME=off)");
  EXPECT_EQ(o.priority, THREAD_PRIORITY_NORMAL);
}

}  // namespace
