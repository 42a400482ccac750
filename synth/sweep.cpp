/*
 * Turns a frequency range and a step count into step sizes, and applies these to a looped burst, a
 * stored plan or a trackbar position. SweepRatio and SweepIncrement supply the two laws to both
 * the burst and the streamed steps; BuildSweepPlan takes the sizes as arguments. Tones are written
 * through the sine oscillator, with the phase carried by the caller. Only SweepRefusal checks the
 * logarithmic law's need for positive ends, so it belongs before a start.
 */
#include "synth/sweep.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#include "synth/sine.h"

std::string SweepRefusal(speeds speed, modes log_lin, std::int32_t f_min, std::int32_t f_max)
{
  const bool both_fields = speed == speeds::fast_stepped || speed == speeds::fast_smooth || speed == speeds::slow ||
                           speed == speeds::manual;
  if (!both_fields || log_lin == modes::linear || (f_min > 0 && f_max > 0))
    return {};
  // F1 is named when both fields are at fault.
  const bool first = f_min <= 0;
  return std::string(first ? "F1" : "F2") + " is " + std::to_string(first ? f_min : f_max) +
         " Hz. A logarithmic sweep needs F1 and F2 above 0 Hz; nothing was started.";
}

long double SweepRatio(std::int32_t f_min, std::int32_t f_max, std::int32_t intervals)
{
  const long double q = static_cast<long double>(f_max) / static_cast<long double>(f_min);
  // The logarithm turns the root into a division: 100 to 1600 Hz in 4 intervals gives a factor of
  // 2.
  return std::exp(std::log(q) / static_cast<long double>(intervals));
}

long double SweepIncrement(std::int32_t f_min, std::int32_t f_max, std::int32_t intervals)
{
  return (static_cast<long double>(f_max) + 0.01L - static_cast<long double>(f_min)) /
         static_cast<long double>(intervals);
}

FastSweepResult FillFastSweepSamples(TBuffer& buffer, std::int32_t steps, std::int32_t f_min, std::int32_t f_max,
                                     modes log_lin, const TSineTable& left_table, const TSineTable& right_table,
                                     std::int32_t buffer_bytes)
{
  assert(steps >= 2 && buffer_bytes >= 0 && buffer_bytes <= kBufferSamples);
  FastSweepResult r{};
  // Tones outnumber the gaps between them by one, hence steps - 1, which the assertion keeps above
  // zero.
  r.f_step = SweepIncrement(f_min, f_max, steps - 1);
  r.f_ratio = SweepRatio(f_min, f_max, steps - 1);
  const std::int32_t silent = steps / 3;
  const std::int32_t blocks = steps + silent;
  // Rounded down to whole frames: 30 steps make 40 blocks, and 114660 samples give 1433 frames
  // each, leaving the last 20 samples unwritten.
  const std::int32_t block_frames = buffer_bytes / (2 * blocks);

  // Phases local to the burst: the streamed accumulators are not touched.
  std::int32_t left_phase = 0;
  std::int32_t right_phase = 0;
  std::int32_t j = 0;
  r.fl = f_min;
  r.fr = f_min;
  for (std::int32_t i = 1; i <= blocks; ++i) {
    if (i <= silent) {
      std::fill_n(buffer.begin() + j, 2 * block_frames, audio_sample{0});
    } else {
      // The phase passes by reference from block to block, so the wave continues without a jump
      // when the frequency changes.
      FillToneSamples(left_table, buffer, r.fl, left_phase, j, block_frames);
      FillToneSamples(right_table, buffer, r.fr, right_phase, j + 1, block_frames);
      // Advancing after the fill makes the first tone f_min and leaves fl one step past the last
      // tone.
      r.fl = log_lin == modes::linear ? r.fl + r.f_step : r.fl * r.f_ratio;
      r.fr = r.fl;
    }
    j += 2 * block_frames;
  }
  r.frames = j / 2;
  return r;
}

StreamSteps ComputeStreamSteps(std::int32_t f_min, std::int32_t f_max, std::int32_t slow_sweep_chunks,
                               std::int32_t chunk_ms)
{
  // At least 2 entries keep the divisor n - 1 above zero.
  const std::int32_t n = std::max(slow_sweep_chunks, 2);
  StreamSteps s{};
  // Dividing before the factor 4 keeps whole frames: 250 ms gives 11025 frames, 44100 bytes.
  s.chunk_bytes = (chunk_ms * kSampleRate / 1000) * 4;
  s.f_ratio = SweepRatio(f_min, f_max, n - 1);
  s.f_inv_ratio = 1.0L / s.f_ratio;
  s.f_step = SweepIncrement(f_min, f_max, n - 1);
  return s;
}

void BuildSweepPlan(long double* plan, std::int32_t entries, std::int32_t f_min, modes log_lin,
                    long double f_ratio, long double f_step)
{
  if (entries <= 0)
    return;
  plan[0] = f_min;
  for (std::int32_t i = 1; i < entries; ++i)
    plan[i] = log_lin == modes::linear ? plan[i - 1] + f_step : plan[i - 1] * f_ratio;
}

std::int32_t HalfOctaveIndex(long double f)
{
  if (!(f > 0.0L))
    return std::numeric_limits<std::int32_t>::min();
  const long double q = std::log10(f) / 0.150514997832L;
  // The smallest positive value gives about -32900, so only the top needs a limit.
  if (q >= 2147483648.0L)
    return std::numeric_limits<std::int32_t>::max();
  // Truncation makes band 0 span both sides of 1 Hz: 0.8 and 1.2 Hz both give 0.
  return static_cast<std::int32_t>(q);  // truncates toward zero
}

long double ManualFrequency(std::int32_t position, std::int32_t min, std::int32_t max, std::int32_t f_min,
                            std::int32_t f_max, modes log_lin)
{
  if (max <= min)
    return f_min;
  // Widened before subtracting, so extreme positions cannot overflow.
  const std::int64_t from_bottom = static_cast<std::int64_t>(max) - position;
  const std::int64_t span = static_cast<std::int64_t>(max) - min;
  // Ends at 0 Hz or below give no ratio; a linear start may have left them
  // so, and the trackbars should still read a frequency (a start refuses
  // the logarithmic sweep itself).
  if (log_lin == modes::linear || f_min <= 0 || f_max <= 0) {
    // The product of the two differences is exact; the rest is floating point.
    const std::int64_t product = (static_cast<std::int64_t>(f_max) - f_min) * from_bottom;
    return static_cast<long double>(f_min) + static_cast<long double>(product) / static_cast<long double>(span);
  }
  const long double q = static_cast<long double>(f_max) / static_cast<long double>(f_min);
  // With range 0..100, position 75 and 100 to 1600 Hz, a quarter of the way gives 200 Hz here and
  // 475 Hz linearly.
  const long double e = std::log(q) * static_cast<long double>(from_bottom) / static_cast<long double>(span);
  return static_cast<long double>(f_min) * std::exp(e);
}
