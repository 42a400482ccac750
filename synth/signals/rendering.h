// A signal made ready to write or play: its level, its raised-cosine fades,
// its outputs, and its samples in the sample format, interleaved.
//
// Level: --dbfs L gives the waveform a gain of 10^(L/20) / its level (see
// Signal::level), so a sine at L has RMS 10^(L/20) / sqrt(2) of full scale.
// A level at which the waveform's peak, with the dither's one step, would
// pass full scale is refused, naming the highest level that fits.
// Fades: the first and last F = round(fade ms x rate / 1000) frames are
// multiplied by sin^2(pi m / (2F)), m counting frames from the end it fades
// at; a Stop fades out from the next frame made.
// Integers: round(x FS + d) ties to even, FS being 32767 or 8388607 and d TPDF
// dither (the difference of two uniform values, within one step) unless
// dither is off; silent outputs are exact zeros.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "synth/random.h"
#include "synth/signals/signal.h"

namespace signals {

class Rendering {
public:
  // Null, with `why` one line, where the request or its level cannot be made.
  static std::unique_ptr<Rendering> Make(const Request& request, std::string& why);

  // Frames in all; 0 where the signal runs until stopped.
  std::uint64_t Frames() const { return frames_; }
  int Outputs() const { return request_.outputs; }
  const Request& request() const { return request_; }
  double Gain() const { return gain_; }
  bool Done() const { return made_ >= stop_at_; }

  // The next `frames` frames (fewer at the end; what was made is returned),
  // interleaved, as whole steps of the format (s16, s24) or as float.
  std::size_t NextInts(std::int32_t* out, std::size_t frames);
  std::size_t NextFloats(float* out, std::size_t frames);
  // The sound ends after a fade from here.
  void Stop();

private:
  Rendering(const Request& request, std::unique_ptr<Signal> signal, double gain);
  // The next frames of the one channel, level and fades applied.
  std::size_t NextMono(std::size_t frames);

  Request request_;
  std::unique_ptr<Signal> signal_;
  double gain_;
  std::uint64_t frames_ = 0;
  std::uint64_t made_ = 0;
  std::uint64_t fade_ = 0;
  static constexpr std::uint64_t kEndless = ~std::uint64_t{0};
  std::uint64_t stop_at_ = kEndless;  // frames_, or the end a Stop set
  std::vector<double> mono_;
  RandomSource dither_{0x5157u};
};

}  // namespace signals
