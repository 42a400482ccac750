// Sweeps: the fast sweep bursts played in a loop, the streamed sweep's step
// sizes and plan, half-octave bands, and the manual trackbars' frequency laws.
// Frequencies in Hz as 80-bit floats; f_min and f_max are whole hertz and must
// both be above 0 wherever a ratio of them is taken.
#pragma once

#include <cstdint>
#include <string>

#include "synth/types.h"

// Why a start with these frequencies cannot play, or "" where it can. Only
// the logarithmic law in a speed that sweeps from F1 to F2 is undefined (its
// ratio needs both above 0 Hz); linear sweeps, a steady tone and noise play
// whatever the fields hold.
std::string SweepRefusal(speeds speed, modes log_lin, std::int32_t f_min, std::int32_t f_max);

// One step up as a factor: exp(ln(f_max / f_min) / intervals).
long double SweepRatio(std::int32_t f_min, std::int32_t f_max, std::int32_t intervals);

// One step as an increment: (f_max + 0.01 − f_min) / intervals, so a linear
// sweep ends 0.01 Hz above f_max.
long double SweepIncrement(std::int32_t f_min, std::int32_t f_max, std::int32_t intervals);

struct FastSweepResult {
  std::int32_t frames;  // blocks × frames per block
  // What the window keeps: one step beyond the last played step, and this
  // fill's increment and ratio.
  long double fl;
  long double fr;
  long double f_step;
  long double f_ratio;
};

// The fast sweep burst: steps div 3 silent blocks, then `steps` tone blocks
// from f_min, each a fixed increment (linear) or ratio (otherwise) above the
// last; buffer_bytes (in 16-bit samples) is shared out in equal blocks. Both
// channels play the same frequency from their own table with phases that start
// at 0 and run on across steps. Samples past the returned frames are left
// alone. steps must be 2 or more.
FastSweepResult FillFastSweepSamples(TBuffer& buffer, std::int32_t steps, std::int32_t f_min, std::int32_t f_max,
                                     modes log_lin, const TSineTable& left_table, const TSineTable& right_table,
                                     std::int32_t buffer_bytes);

// The step sizes of a streamed start.
struct StreamSteps {
  long double f_ratio;       // one step up, logarithmic
  long double f_inv_ratio;   // one step down, logarithmic
  long double f_step;        // one step, linear, Hz
  std::int32_t chunk_bytes;  // one chunk of chunk_ms at 4 bytes per frame
};

// Steps of a plan of slow_sweep_chunks entries (taken as 2 if fewer).
StreamSteps ComputeStreamSteps(std::int32_t f_min, std::int32_t f_max, std::int32_t slow_sweep_chunks,
                               std::int32_t chunk_ms);

// The slow sweep's plan: entry 0 is f_min and each further entry the stored one
// before it plus f_step (linear) or times f_ratio (otherwise).
void BuildSweepPlan(long double* plan, std::int32_t entries, std::int32_t f_min, modes log_lin,
                    long double f_ratio, long double f_step);

// Half-octave band: trunc(log10 f / 0.150514997832). The divisor is a little
// above log10 2 / 2, so a frequency on a band edge 2^(k/2) falls in band k − 1.
// A frequency of 0 or below (or NaN) has no band and gives INT32_MIN.
std::int32_t HalfOctaveIndex(long double f);

// The manual trackbars' law: position `max` gives f_min and `min` gives f_max,
// linearly or by a constant ratio per position. A trackbar with no range
// (max not above min) gives f_min. Ends at 0 Hz or below have no ratio and
// take the linear law in either mode.
long double ManualFrequency(std::int32_t position, std::int32_t min, std::int32_t max, std::int32_t f_min,
                            std::int32_t f_max, modes log_lin);
