// Our own event loop, with no Qt, for a thread that drives a device and the
// generator over it: it blocks (no spinning) until a watched wake-up is
// signalled or a call is posted, runs what came in order, and waits with a
// bound, as a generator's stop does (GeneratorHost::WaitFor).
#pragma once

#include <functional>
#include <memory>

#include "devices/event_loop.h"
#include "devices/waveout.h"

class Loop final : public EventLoop {
public:
  // The calling thread's loop from here until it is destroyed, on that thread.
  Loop();
  // Calls not yet run are dropped; watches still alive hear nothing more.
  ~Loop();
  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;

  bool Valid() const;  // false when the system gave no wake-up handle

  // Any thread: runs `call` on the loop's thread after the calls posted
  // before it; never inside Post.
  void Post(std::function<void()> call);

  // The loop's thread: runs handlers and calls until `done` holds (true)
  // or `ms` have passed (false; ms < 0 waits for ever). A handler may run
  // it again inside; its own watch is not heard until it has returned.
  bool RunUntil(const std::function<bool()>& done, int ms);

  std::unique_ptr<Watch> Listen(const WakeUp& wake, std::function<void()> on_wake) override;

  struct Core;

private:
  friend class LoopWaveOutTarget;
  std::shared_ptr<Core> core_;
  EventLoop* replaced_;
};

// Device notifications into a Loop: any thread may post; each note reaches
// `deliver` on the loop's thread, in the order posted, never inside the post.
// Notes still on their way when the target goes are dropped.
class LoopWaveOutTarget final : public WaveOutTarget {
public:
  LoopWaveOutTarget(Loop& loop, std::function<void(const WaveOutNote&)> deliver);
  ~LoopWaveOutTarget();
  LoopWaveOutTarget(const LoopWaveOutTarget&) = delete;
  LoopWaveOutTarget& operator=(const LoopWaveOutTarget&) = delete;

  void Post(const WaveOutNote& note) override;

private:
  std::shared_ptr<Loop::Core> core_;
  std::shared_ptr<std::function<void(const WaveOutNote&)>> deliver_;
};
