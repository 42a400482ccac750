// The tones: sums of harmonics of one exact frequency, and sums of sines of
// several (the two-tones, the multitone). Internal to the signals.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "synth/signals/signal.h"

namespace signals {

std::unique_ptr<Signal> MakeTone(const Request& request, std::string& why);
std::unique_ptr<Signal> MakeTwoTone(const Request& request, std::string& why);
std::unique_ptr<Signal> MakeMultitone(const Request& request, std::string& why);

// A sum of sines of exact frequencies: sum a_i sin(2 pi f_i t + p_i). Its
// peak is the sum of the amplitudes, or, `searched`, the bound a search over
// its common period finds where that period is short.
struct Partial {
  ExactHz f;
  double amplitude = 1;
  double phase = 0;  // radians
};
class SineSum : public Signal {
public:
  SineSum(const std::vector<Partial>& partials, int rate, bool searched);
  void Fill(double* out, std::size_t frames) override;
  // Bound on the true peak of the continuous sum.
  static double PeakBound(const std::vector<Partial>& partials);

private:
  std::vector<Partial> partials_;
  std::vector<ExactPhase> phases_;
  std::vector<std::vector<double>> tables_;  // one period of each partial, where short
  std::vector<std::size_t> at_;
};

// "--freq 1000 is not below half the rate (22050 Hz)", or "".
std::string BelowHalfRate(const char* option, double hz, int rate);

}  // namespace signals
