// The engine on a thread of its own, at realtime priority where the system
// grants it: each chunk is made and handed to the device there, in our own
// event loop (devices/loop.h), so nothing a view does (a paint, a message
// box, a status line) can make a chunk late.
//
// Any thread may post it commands: each is taken whole on the engine's
// thread, in the order posted, never inside one of the generator's bounded
// waits. The generator's calls to its view are relayed to the loop of the
// view's thread (the window's: Qt's), or made on the engine's thread for a
// view that lives there (the command line's, whose timers run on the
// clock of the chunks played).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "devices/event_loop.h"
#include "devices/wake.h"
#include "engine/engine.h"

class Loop;

class EngineThread final : private GeneratorHost {
public:
  // Null when the system gave no wake-up handle. With `view_loop` (the loop
  // of the calling thread) the view's calls are relayed to it; without,
  // they are made on the engine's thread.
  static std::unique_ptr<EngineThread> Start(GlobalMemory& memory, WaveOut& device, GeneratorView& view,
                                             EventLoop* view_loop = nullptr);
  // Takes the commands already posted, leaves the device and ends the
  // thread; the view's calls still relayed are made here.
  ~EngineThread();
  EngineThread(const EngineThread&) = delete;
  EngineThread& operator=(const EngineThread&) = delete;

  // Any thread: queues `order`, or `call` with the engine, behind those
  // posted before it. The ticket tells when it has been taken.
  std::uint64_t Post(Order order);
  std::uint64_t Call(std::function<void(Engine&)> call);
  bool Taken(std::uint64_t ticket) const { return taken_.load(std::memory_order_acquire) >= ticket; }

  // The view's thread: makes the relayed calls that have come, so that what
  // a command showed comes before what follows it.
  void Drain();

  // The engine: on its thread for everything, elsewhere for what is fixed
  // once it is made.
  Engine& engine() { return *engine_; }
  // What the thread's request for realtime priority came to, in one line.
  const std::string& PriorityLine() const { return priority_line_; }

private:
  class Relay;
  using Command = std::function<void(Engine&)>;

  EngineThread(GeneratorView& view, bool relayed);
  void Main(GlobalMemory& memory, WaveOut& device, std::promise<bool>& ready);  // the engine's thread
  void TakeCommands();
  bool WaitFor(const std::function<bool()>& done, int ms) override;

  std::unique_ptr<Relay> relay_;  // null: the view is on the engine's thread
  GeneratorView& view_;
  WakeUp command_wake_;
  std::mutex m_;
  std::deque<Command> commands_;  // under m_
  std::uint64_t posted_ = 0;      // under m_
  std::atomic<std::uint64_t> taken_{0};
  std::unique_ptr<EventLoop::Watch> view_watch_;  // on the view's thread

  // The engine's thread from here, but for what is made before Start returns.
  std::unique_ptr<Engine> engine_;
  std::string priority_line_;
  Loop* loop_ = nullptr;
  bool waiting_ = false;  // inside a generator's bounded wait
  bool quit_ = false;
  std::thread thread_;
};
