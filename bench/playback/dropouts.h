// What the dropout benchmark shares between its players (the window, quorvox
// --play, paplay): the recording at the sink, the comparison sample for
// sample, the loads, the latencies and the table's rows.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/playback/sink_recorder.h"
#include "devices/sound_systems.h"

namespace dropouts {

using sinkrec::Block;
using sinkrec::kBlock;
using sinkrec::kRate;
using sinkrec::NowS;

// Where the sound goes: QUORVOX_BENCH_SINK, as bench/dropouts.sh sets it
// (see sink_recorder.h); the PulseAudio null sink without it.
std::string Sink();

double CpuS(clockid_t clock);

// Runs Qt's events for `ms`.
void Spin(int ms);

// JACK: the recording client as an output device, once it has appeared.
std::optional<OutputDevice> JackSink();

// Records the test sink through the recording process; every frame gets the
// time it passed the sink.
class Recorder {
public:
  bool Start();
  void Stop();
  std::size_t Frames()
  {
    std::lock_guard<std::mutex> lock(m_);
    return samples.size() / 2;
  }
  // Whether a frame from `frame` on has sound, as recorded so far.
  bool HeardSince(std::size_t frame);
  double FrameTime(std::size_t frame) const
  {
    const std::size_t b = frame / kBlock;
    return block_time[b] - static_cast<double>(kBlock - 1 - frame % kBlock) / kRate;
  }
  double CpuS() const { return cpu_; }  // of the thread that reads the pipe
  // Read only once stopped.
  std::vector<std::int16_t> samples;
  std::vector<double> block_time;

private:
  void Steady();
  void Loop();
  pid_t pid_ = -1;
  std::atomic<bool> ready_{false};
  std::atomic<bool> ended_{false};
  int fd_ = -1;
  std::thread thread_;
  std::mutex m_;
  double cpu_ = 0;
};

std::size_t FirstSound(const std::vector<std::int16_t>& s, std::size_t from = 0);
std::size_t LastSound(const std::vector<std::int16_t>& s);  // one past

struct Comparison {
  int dropouts = 0;
  std::size_t inserted = 0;  // silent frames the server put in
  std::size_t lost = 0;      // frames of the reference that never came
  std::size_t matched = 0;
  std::size_t expected = 0;
  bool diverged = false;
};

// Walks the recording along the reference from their first sounds; where
// they part, skips the recording's silence and finds the reference again
// within 2 s ahead.
Comparison Compare(const std::vector<std::int16_t>& rec, const std::vector<std::int16_t>& ref);

// What competes for the cores: busy loops in the player's own session
// (the scheduler groups a session's processes, so these barely touch it),
// busy loops each in a session of its own (as other programs on a desktop
// are), or a parallel build of Quorvox itself in a session of its own.
struct LoadKind {
  enum Kind { own_session, other_sessions, build } kind = own_session;
  int loops = 0;
  std::string Name() const;
};

class Load {
public:
  explicit Load(const LoadKind& load);
  ~Load();

private:
  void Spawn(const std::string& script, bool own_session);
  std::vector<pid_t> pids_;
};

double Median(std::vector<double> v);

struct Row {
  std::string player;
  LoadKind load;
  Comparison cmp;
  double first_sound_ms = 0;
  double stop_ms = 0;
  double cpu_percent = 0;
  std::string underruns = "-";  // what the device itself counted
  std::string readings = "-";  // how far the readings ran ahead (+) of their sound
  double nudge_ms = 0;         // Page Up in Manual to the new frequency at the sink
  std::optional<double> sigint_ms;  // a process stopped by SIGINT rather than SIGTERM
  int status = 0;              // a process's, as waitpid gives it
};

// Start to first sound and stop to silence at the sink, 5 runs each, added
// to the lists given. The stop comes 0.6 s after the first sound is heard:
// the sweep's markers are a quarter second of silence from its first
// second on, and a stop a fixed time after the start, on a system slow to
// start, landed in that silence, whose beginning then read as the stop's
// silence (JACK: "-113 ms"). A server that plays in cycles (PipeWire's 46 ms)
// starts and silences at a cycle's end, and keys at the same times in each
// run land at the same point of the cycle each time: each run starts and
// stops 10 ms later than the last, as a listener's keys land anywhere in it.
void Latencies(const std::function<void()>& start, const std::function<void()>& stop, std::vector<double>& first,
               std::vector<double>& last);

// The samples as a WAV file in /tmp; the caller removes it.
std::string WriteWav(const std::vector<std::int16_t>& samples);

// A player that is a process of its own, started by `spawn`: the whole sweep
// (its CPU the process's user and system time over its life, its exit
// status kept), then first sound from the process's start and silence
// after each signal in `stops` (the first fills stop_ms, a later SIGINT
// sigint_ms).
Row ProcessRun(const std::string& name, const LoadKind& kind, const std::vector<std::int16_t>& ref,
               const std::function<pid_t()>& spawn, const std::vector<int>& stops);

// paplay at its default buffering, the yardstick.
Row PaplayRun(const LoadKind& kind, const std::vector<std::int16_t>& ref, const std::string& wav,
              const std::vector<int>& stops);

}  // namespace dropouts
