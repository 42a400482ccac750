// Where the generator runs for the window. On the engine's thread of its
// own (EngineThread) when it plays to a sound system, its calls to the
// window relayed to Qt's loop; on the window's own thread for a render and
// for tests, where every step is then exactly in order with the window's.
//
// The window talks to the generator only through Run, which waits, with a
// bound, for the order to have been taken, the person's input held meanwhile.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "devices/waveout_event.h"
#include "engine/commands.h"
#include "engine/engine.h"
#include "panel/held_input.h"

class EngineThread;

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
  Engine& engine();

  // What --verbose says about the sample thread's priority; empty on the
  // window's thread.
  std::string PriorityNote() const;

  static constexpr int kCommandBoundMs = 6000;

protected:
  bool event(QEvent* e) override;

private:
  bool WaitFor(const std::function<bool()>& done, int ms) override;  // on the window's thread
  void Wait(std::uint64_t ticket);

  std::unique_ptr<EngineThread> thread_;  // null: the generator runs on the window's thread
  std::unique_ptr<Engine> engine_;        // on the window's thread
  QObject* input_of_ = nullptr;
  HeldInput::Passes passes_;
  std::function<bool()> exiting_;
  HeldInput* holding_ = nullptr;  // the outermost Run's, while it waits
};
