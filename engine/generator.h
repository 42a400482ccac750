// The generator: its state, the rules the window shows, and the sample path
// from the settings to the device. No Qt here: the window is one view of it,
// the command line another. All of it runs on one thread, the generator's:
// the window's own thread for a render and in tests, a thread of its own
// when it plays to a sound system (SamplePath).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "devices/wave.h"
#include "devices/waveout.h"
#include "engine/globalmem.h"
#include "synth/random.h"
#include "synth/types.h"

// What the generator tells its view, on the generator's thread; a view on
// another thread gets the calls relayed. Texts are the view's business: the
// generator says what happened, with the codes and numbers that go in them.
class GeneratorView {
public:
  enum class Side { left, right };
  enum class Block { buffers, tables };

  virtual void ShowAllocationFailed(Block what) = 0;       // at creation
  virtual void ShowMemoryMissing() = 0;                    // at a start: nothing can play
  virtual void ShowRefusal(const std::string& text) = 0;   // the frequencies cannot be swept
  virtual void ShowOpenFailure(MMRESULT code) = 0;
  virtual void ShowDeviceStopped(MMRESULT code) = 0;       // the device failed while playing
  virtual void ShowRelockFailed(int header) = 0;           // 1 or 2
  // A run has begun: the settings it plays are locked. Streamed speeds
  // read `f_min` first.
  virtual void ShowStarted(speeds speed, std::int32_t f_min) = 0;
  virtual void ShowOpened() = 0;                           // the device plays: Stop is offered
  // Readings of what sounds: each holds from frame `from` of the run on
  // (WaveOut::PlayedFrame), and shows once the sink plays that frame.
  virtual void ShowFrequencyNow(long double f, std::int64_t from) = 0;
  virtual void ShowLastMarker(long double f, std::int64_t from) = 0;
  virtual void ShowNoMarkerYet() = 0;
  virtual void ShowClosed() = 0;                           // idle again: everything unlocked
  // The manual trackbars: a frequency under one, a position moved by the lock.
  virtual void ShowManualFrequency(Side side, long double f) = 0;
  virtual void ShowManualPosition(Side side, int position) = 0;
  virtual void ShowChirpSum(double sum, std::int64_t from) = 0;

protected:
  ~GeneratorView() = default;
};

// What the generator needs of the thread it runs on: a bounded wait that
// hands it the device's notifications (and nothing the person does).
class GeneratorHost {
public:
  virtual bool WaitFor(const std::function<bool()>& done, int ms) = 0;  // false on time-out

protected:
  ~GeneratorHost() = default;
};

// The manual trackbars as the view last reported them.
struct ManualControls {
  struct Bar {
    int position = 0;
    int min = 0;
    int max = 0;
  };
  Bar left;
  Bar right;
  bool chirp = false;  // the chirp box is ticked
};

// What a start reads from the view: the two frequency fields as typed and
// the marker box, as they stand when the view passes an action.
struct StartFields {
  std::string f1;
  std::string f2;
  bool markers = false;
};

class Generator {
public:
  Generator(GlobalMemory& memory, WaveOut& wave_out, GeneratorView& view, GeneratorHost& host);
  Generator(const Generator&) = delete;
  Generator& operator=(const Generator&) = delete;

  // Where the device's notifications go; the host delivers each to Notify.
  void SetTarget(WaveOutTarget* target) { target_ = target; }
  void Notify(const WaveOutNote& note);
  void LeaveThread() { wave_out_.LeaveThread(); }

  // Creation and release of the buffers, headers and tables.
  void CreateGenerator();
  void ReleaseGenerator();
  bool GeneratorMemoryMissing() const;

  // Sine tables and oscillator.
  void ValidateLeftTable();
  void ValidateRightTable();
  void FillTone(PSineTable table, PBuffer buffer, long double frequency, std::int32_t& phase, std::int32_t first,
                std::int32_t frames);

  // Sweeps and looped programmes.
  int PrepareProgramme();
  int FillFastSweep(PBuffer buffer, int steps);
  int FillWhiteNoise(PBuffer buffer);
  std::int32_t HalfOctaveIndex(long double f);

  // Settings take effect at the next start; RestartIfRunning makes it now.
  void SetChannels(out_levels level);
  void LevelsSettled();  // the level timer: rebuild what changed, restart

  // Manual speed: the frequency laws under the trackbars, the lock, the
  // chirp and the Page Up / Page Down nudges.
  // The view's controls as they stand, passed with every action.
  void SetControls(const ManualControls& controls, const StartFields& start)
  {
    manual = controls;
    fields = start;
  }
  void LeftFrequencyChanged();
  void RightFrequencyChanged();
  void ChirpSwitched(bool on);
  void ChirpTick(long double step);

  // Playback control and refill.
  void StartOutput();
  void StopOutput();
  void RestartIfRunning();
  void FinishClosing();  // at exit: a device still closing, or hung
  void WomOpen();
  void WomDone(WAVEHDR* header);
  void WomClose();
  void WomFailed(MMRESULT code);
  void QueueChunk(WAVEHDR* header);
  void ShutDevice();  // reset, then wait (bounded) for the close
  void WaitForClose();
  void AbandonDevice();
  void ReleaseAbandonedDevice();
  void WriteHeader(WAVEHDR* header);  // counts what the device holds
  bool ReadFrequencies(std::string& refusal);
  void ReleasePlan();

  // Generator state, in declared order; all zero before CreateGenerator.
  double FChirpCum = 0.0;               // accumulated chirp offset, Hz
  std::int32_t left_angle = 0;          // streamed phase, 30-bit fraction of a period
  std::int32_t right_angle = 0;
  PSineTable left_sine_table = nullptr;
  PSineTable right_sine_table = nullptr;  // its address marks the right channel
  bool left_sine_table_valid = false;
  bool right_sine_table_valid = false;
  HGLOBAL hWave_hdr1 = 0;
  HGLOBAL hWave_hdr2 = 0;
  WAVEHDR* p_wave_hdr1 = nullptr;
  WAVEHDR* p_wave_hdr2 = nullptr;
  HGLOBAL hBuffer1 = 0;
  HGLOBAL hBuffer2 = 0;
  PBuffer p_buffer1 = nullptr;
  PBuffer p_buffer2 = nullptr;
  std::int32_t buffer_bytes = 0;        // capacity in 16-bit samples, not bytes
  std::int32_t f_min = 0;               // Hz
  std::int32_t f_max = 0;               // Hz
  std::int32_t buffers_written = 0;
  std::int32_t buffers_played = 0;
  bool all_written = false;
  long double fl = 0.0L;                // Hz
  long double fr = 0.0L;                // Hz
  long double f_ratio = 0.0L;
  long double f_step = 0.0L;            // Hz
  long double last_f = 0.0L;            // Hz
  long double f_inv_ratio = 0.0L;
  directions direction = directions::up;
  std::int32_t current_octave = 0;
  std::int32_t next_octave = 0;
  bool do_markers = false;
  HWAVEOUT hWave_out = 0;
  int held_by_device = 0;               // headers written and not yet handed back
  bool waiting_for_close = false;       // inside the bounded wait of a stop
  MMRESULT device_failure = 0;          // the device failed; told once it has closed
  HWAVEOUT abandoned_out = 0;           // a device that kept its buffers through a stop
  WAVEFORMATEX pcm{};
  bool sweep_running = false;
  bool shutoff = false;
  bool closed = false;
  modes log_lin = modes::logarithmic;
  speeds speed = speeds::fast_stepped;
  ranges range = ranges::lf;
  out_levels out_level = out_levels::phase_normal;
  bool locked_frequencies = false;
  long double* chunk_freq = nullptr;    // slow sweep plan, slow_sweep_chunks entries
  std::int32_t slow_sweep_time = 0;     // ms
  std::int32_t slow_sweep_chunks = 0;
  std::int32_t chunk_ms = 0;
  long double left_amplitude = 0.0L;    // linear factor of full scale
  long double right_amplitude = 0.0L;
  long double present_left_amplitude = 0.0L;
  long double present_right_amplitude = 0.0L;
  ManualControls manual;
  StartFields fields;

  // White noise draws from it; seeded once from the clock when the generator
  // is made. Tests (and a render) reseed it for repeatable noise.
  RandomSource random_source;

private:
  long double ManualLaw(const ManualControls::Bar& bar) const;
  std::int64_t ChunkStart(std::int32_t chunk) const;  // the run's frame where a streamed chunk begins

  GlobalMemory& memory_;
  WaveOut& wave_out_;
  GeneratorView& view_;
  GeneratorHost& host_;
  WaveOutTarget* target_ = nullptr;
};
