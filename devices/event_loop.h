// What the sound devices need of the thread that drives them: to hear a
// wake-up (WakeUp) there, and to run a call there later. Two loops do it:
// Qt's (devices/loop_qt.h), for the window, its tests and tools, and our
// own (devices/loop.h) for a thread with no Qt. A device finds the loop of
// the thread that calls it: the one living on that thread, else the
// fallback every thread shares, which only the Qt adapter installs.
#pragma once

#include <functional>
#include <memory>

class WakeUp;

class EventLoop {
public:
  // One wake-up heard: while the watch lives, the loop calls its handler
  // on the loop's thread after each signal.
  class Watch {
  public:
    virtual ~Watch() = default;
    // Runs `call` on the loop's thread once the handler now running has
    // returned (never inside Later), unless the watch has gone by then.
    virtual void Later(std::function<void()> call) = 0;
  };

  // The wake-up must outlive the watch.
  virtual std::unique_ptr<Watch> Listen(const WakeUp& wake, std::function<void()> on_wake) = 0;

  // The calling thread's loop: its own, else the fallback; null for neither.
  static EventLoop* OfThisThread();
  // The loop of every thread that has none of its own (set once, for good).
  static void SetFallback(EventLoop* loop);

protected:
  ~EventLoop() = default;
  // A loop sets itself as its thread's for as long as it lives there; the
  // one it replaced comes back after.
  static EventLoop* SetThisThreads(EventLoop* loop);
};
