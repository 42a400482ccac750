// The measurement signals beside the classic generator's: a description of
// one (Request), read from the command line, and the unit waveform it makes
// (Signal), one channel at one rate. Level, fades, channels and sample
// format are laid over it by Rendering (rendering.h). No Qt, no device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "synth/signals/exact_hz.h"

namespace signals {

enum class SampleFormat { s16, s24, f32 };

// What --dbfs sets: the RMS (0 dBFS being the RMS of a full-scale sine), or
// for composites the peak, as that of a sine at the level.
enum class LevelLaw { rms, peak };

// Up to eight outputs, in this order.
constexpr int kMaxOutputs = 8;
extern const char* const kOutputNames[kMaxOutputs];  // FL FR FC LFE BL BR SL SR

struct Request {
  std::string name;             // as --signal names it
  std::vector<ExactHz> freqs;   // --freq; empty for the signal's own
  double duty = 50;             // square, per cent high
  double from = 20, to = 20000; // sweeps, Hz
  double seconds = 0;           // 0: the signal's own length, or none given
  double ratio = 1;             // two-tone: amplitude of the first to the second
  int cycles = 10, off = 10;    // burst
  std::string digits;           // dtmf
  double tone_ms = 100, pause_ms = 100;  // dtmf
  std::uint64_t seed = 1;       // noise
  std::size_t period = 65536;   // periodic noise, frames
  double dbfs = -20;
  double fade_ms = 5;
  int rate = 44100;
  SampleFormat format = SampleFormat::s16;
  bool dither = true;           // s16 and s24: TPDF dither when reducing
  int outputs = 2;
  unsigned on = 0xFF;           // bit i: output i carries the signal
};

// One channel of a signal at full-scale units (1.0 is full scale), before
// its level: its own amplitude, which `rms` and `peak` describe.
class Signal {
public:
  virtual ~Signal() = default;
  // The next `frames` samples.
  virtual void Fill(double* out, std::size_t frames) = 0;

  LevelLaw law = LevelLaw::rms;
  // Its own level as the amplitude of a sine: RMS x sqrt(2) for the RMS law
  // (1 for a full-scale sine, sqrt(2) for a full-scale square), the peak for
  // the peak law.
  double level = 1;
  double peak = 1;    // bound on its true (between-sample) peak
  std::uint64_t frames = 0;  // its own length; 0 when it runs until stopped
  // Already at its level in the format's steps (jtest): no gain, no dither.
  bool prescaled = false;
};

// Full scale of a format: 32767, 8388607, or 1.0 for float.
double FullScale(SampleFormat format);

// The signal a Request describes, or null with `why` set to one line when its
// values make no sense (a frequency above half the rate, no digits, ...).
std::unique_ptr<Signal> MakeSignal(const Request& request, std::string& why);

// Every name --signal takes.
const std::vector<std::string>& SignalNames();

}  // namespace signals
