// Where the generator runs for the window. On a thread of its own when it
// plays to a sound system: each chunk is made and handed to the device
// there, so nothing the window does (a paint, a message box, a screen
// reader) can make a chunk late. On the window's own thread for a render
// and for tests, where every step is then exactly in order with the window's.
//
// The window talks to the generator only through Run: orders go through a
// lock-free queue, and the generator's calls to its view come back through
// another, to be shown on the window's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "devices/event_loop.h"
#include "devices/waveout_event.h"
#include "engine/commands.h"
#include "engine/engine.h"
#include "panel/held_input.h"

class QThread;

class SamplePath final : public QtWaveOutTarget, private GeneratorHost {
public:
  enum class Thread { window, own };

  SamplePath(GlobalMemory& memory, WaveOut& wave_out, GeneratorView& view, Thread where);
  ~SamplePath() override;

  // Runs `command` on the generator's thread and returns once it has run
  // (the window's events other than input go on meanwhile), or gives up
  // waiting after kCommandBoundMs and lets it finish on its own.
  void Run(Order order);

  // While Run waits, the person's input to `window` is held and delivered
  // after it, but for what `passes`; it is dropped once `exiting` holds.
  void HoldInputOf(QObject* window, HeldInput::Passes passes, std::function<bool()> exiting);
  bool Waiting() const { return holding_ != nullptr; }

  // The engine itself: for what is fixed once it is made.
  Engine& engine() { return *engine_; }

  // What --verbose says about the sample thread's priority; empty on the
  // window's thread.
  std::string PriorityNote() const;

  static constexpr int kCommandBoundMs = 6000;

protected:
  bool event(QEvent* e) override;

private:
  class Relay;
  struct Queues;

  bool WaitFor(const std::function<bool()>& done, int ms) override;
  void RunCommands();  // on the generator's thread

  Thread where_;
  std::unique_ptr<Relay> relay_;    // the view, relayed to the window's thread
  std::unique_ptr<Engine> engine_;
  std::shared_ptr<Queues> queues_;
  std::unique_ptr<QThread> thread_;
  std::unique_ptr<EventLoop::Watch> command_listener_;  // on the generator's thread
  std::unique_ptr<EventLoop::Watch> view_listener_;     // on the window's thread
  bool waiting_ = false;           // inside a generator's bounded wait
  QObject* input_of_ = nullptr;
  HeldInput::Passes passes_;
  std::function<bool()> exiting_;
  HeldInput* holding_ = nullptr;   // the outermost Run's, while it waits
  std::uint64_t sent_ = 0;         // commands the window has sent
};
