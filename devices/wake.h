// A wake-up for the thread that drives a device, which any thread may signal
// without blocking: the device threads tell it that headers came back. A
// signal given while one is pending merges with it. Shared by the sessions
// that use it, so a thread left behind by a hung sound system never signals
// into a handle that was closed and reused.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "devices/event_loop.h"

class WakeUp {
public:
  WakeUp();
  ~WakeUp();
  WakeUp(const WakeUp&) = delete;
  WakeUp& operator=(const WakeUp&) = delete;

  bool Valid() const;   // false when the system gave no handle
  void Signal() const;  // any thread
  void Clear();         // the driving thread, before it looks at what came back
  // Calls `on_wake` in the calling thread's event loop (EventLoop::OfThisThread)
  // after each signal, while the returned watch lives; null with no loop.
  std::unique_ptr<EventLoop::Watch> Listen(std::function<void()> on_wake) const;

  // The eventfd, or the Windows event: what a loop waits on.
  std::intptr_t Handle() const { return handle_; }
  // Blocks until one of `wakes` is signalled, or for `ms` (< 0: no bound);
  // the index of one signalled, -1 on time-out. Leaves it signalled on
  // POSIX (Clear is the listener's); an auto-reset event resets itself.
  static int WaitAny(const std::vector<const WakeUp*>& wakes, int ms);

private:
  std::intptr_t handle_;  // an eventfd, or a Windows event
};
