#include "synth/sine.h"

#include <cassert>
#include <cmath>

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;

// Rounds to nearest, ties to even (the default mode), keeping the low 16 bits.
audio_sample RoundToSample(long double v)
{
  return static_cast<audio_sample>(static_cast<std::uint16_t>(std::llrint(v)));
}

}  // namespace

void BuildSineTable(PSineTable table, long double amplitude)
{
  TSineTable& t = *table;
  const audio_sample peak = RoundToSample(amplitude * 32767.0L);
  t[0] = 0;
  t[8192] = peak;
  t[16384] = 0;
  t[24576] = static_cast<audio_sample>(-peak);
  for (int i = 1; i <= 8191; ++i) {
    const long double angle = ((i * 2.0L) * kPi) / 32768.0L;
    const audio_sample v = RoundToSample((std::sin(angle) * 32767.0L) * amplitude);
    const audio_sample neg = static_cast<audio_sample>(-v);
    t[i] = v;
    t[16384 - i] = v;
    t[16384 + i] = neg;
    t[32768 - i] = neg;
  }
}

std::int32_t PhaseIncrement(long double frequency)
{
  // A rounded product at or beyond 2^63 (about 3.8e14 Hz) has no 64-bit
  // integer, so the frequency is reduced modulo the sample rate first: that
  // is exact, and whole periods per frame change nothing in the 30-bit phase.
  constexpr long double kLimit = 9223372036854775808.0L;
  if (!std::isfinite(frequency))
    return 0;
  long double rounded = std::nearbyint(frequency * 1073741824.0L / 44100.0L);
  if (!(std::fabs(rounded) < kLimit))
    rounded = std::nearbyint(std::fmod(frequency, 44100.0L) * 1073741824.0L / 44100.0L);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<long long>(rounded)));
}

void FillToneSamples(const TSineTable& table, TBuffer& buffer, long double frequency,
                     std::int32_t& phase, std::int32_t first, std::int32_t frames)
{
  if (frames <= 0)
    return;
  assert(first >= 0 && first + 2LL * (frames - 1) < kBufferSamples);
  if (!std::isfinite(frequency)) {
    // No tone has such a frequency: silence, never a held sample.
    for (std::int32_t j = 0; j < frames; ++j)
      buffer[static_cast<std::size_t>(first + 2 * j)] = 0;
    return;
  }

  const std::uint32_t inc = static_cast<std::uint32_t>(PhaseIncrement(frequency));
  const std::uint32_t start = static_cast<std::uint32_t>(phase) & kPhaseMask;
  const audio_sample* t = table.data();
  audio_sample* out = buffer.data() + first;

  // The accumulator holds the phase shifted up by 2 bits, so 32-bit
  // wrap-around is exactly the 30-bit wrap and the table index is the top 15
  // bits, with no mask. Eight frames per pass read at fixed offsets from one
  // accumulator, so only one add per eight frames sits on the carried chain.
  const std::uint32_t d = inc << 2;
  std::uint32_t a = start << 2;
  std::int32_t j = 0;
  for (; j + 8 <= frames; j += 8) {
    out[0] = t[a >> 17];
    out[2] = t[(a + d) >> 17];
    out[4] = t[(a + 2 * d) >> 17];
    out[6] = t[(a + 3 * d) >> 17];
    out[8] = t[(a + 4 * d) >> 17];
    out[10] = t[(a + 5 * d) >> 17];
    out[12] = t[(a + 6 * d) >> 17];
    out[14] = t[(a + 7 * d) >> 17];
    out += 16;
    a += 8 * d;
  }
  for (; j < frames; ++j) {
    *out = t[a >> 17];
    out += 2;
    a += d;
  }
  phase = static_cast<std::int32_t>((start + inc * static_cast<std::uint32_t>(frames)) & kPhaseMask);
}
