// The engine: the generator and the thread it runs on. A view sends it
// orders (Take) and hears what happens through its GeneratorView; no view
// reads or writes the generator's state. It runs
// - on the caller's thread, the device's notes waiting until Deliver, as
//   a sound card's wait between two buffers (a render, the tests);
// - on a thread of its own (EngineThread, engine/engine_thread.h), to play
//   to a sound system;
// - on the host and target a view brings (the window's thread in Qt's
//   loop, for a render and the window's tests).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "devices/waveout.h"
#include "engine/commands.h"
#include "engine/generator.h"

class Engine final : private GeneratorHost, private WaveOutTarget {
public:
  Engine(GlobalMemory& memory, WaveOut& device, GeneratorView& view);
  // The host delivers the notes `target` receives to Notify.
  Engine(GlobalMemory& memory, WaveOut& device, GeneratorView& view, GeneratorHost& host, WaveOutTarget& target);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // On the engine's thread: takes `order` whole.
  void Take(const Order& order);
  // A note of the device's, on the engine's thread.
  void Notify(const WaveOutNote& note);
  // On the caller's thread: hands the generator the notes the device has
  // posted, and those they lead to; false when there were none.
  bool Deliver();
  // The device is left by the thread that drove it.
  void LeaveThread();

  // Each chunk of a streamed run the device hands back, before the refill
  // it asks for: the frames handed back in all.
  void OnChunkPlayed(std::function<void(std::int64_t frames)> played) { chunk_played_ = std::move(played); }
  // A streamed run's last chunk has gone to the device.
  void OnAllWritten(std::function<void()> written) { all_written_ = std::move(written); }

  // What a view may know.
  bool Playing() const;     // a run is under way
  bool AllWritten() const;  // a streamed run's last chunk is with the device
  std::int32_t SlowSweepChunks() const;

private:
  friend class EngineProbe;  // the engine's own tests

  bool WaitFor(const std::function<bool()>& done, int ms) override;
  void Post(const WaveOutNote& note) override;
  bool DeliverOne();

  GeneratorHost* host_;
  std::unique_ptr<Generator> generator_;
  std::deque<WaveOutNote> notes_;  // on the caller's thread
  std::function<void(std::int64_t)> chunk_played_;
  std::function<void()> all_written_;
  std::int64_t returned_ = 0;  // frames of the run's chunks handed back
};
