#include "synth/sine.h"

#include <immintrin.h>

#include <array>
#include <cassert>
#include <cmath>

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;

// Rounds to nearest, ties to even (the default mode), keeping the low 16 bits.
audio_sample RoundToSample(long double v)
{
  return static_cast<audio_sample>(static_cast<std::uint16_t>(std::llrint(v)));
}

// The accumulator holds the phase shifted up by 2 bits, so 32-bit wrap-around
// is exactly the 30-bit wrap and the table index is the top 15 bits, with no
// mask. Eight frames per pass read at fixed offsets from one accumulator, so
// only one add per eight frames sits on the carried chain.
void PortableTone(const audio_sample* t, audio_sample* out, std::uint32_t a, std::uint32_t d, std::int32_t frames)
{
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
}

#define QUORVOX_AVX2 __attribute__((target("avx2")))

// Eight frames a pass: the eight indices in one register, one gather, and
// one 16-sample store that keeps the other channel's samples as they were.
// `odd` is the right channel: its samples sit one place up from `pair`, the
// first sample of its frame's pair.
QUORVOX_AVX2 void Avx2Tone(const audio_sample* t, audio_sample* pair, bool odd, std::uint32_t a, std::uint32_t d,
                           std::int32_t frames)
{
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i acc = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(a)),
                                 _mm256_mullo_epi32(_mm256_set1_epi32(static_cast<int>(d)), lanes));
  const __m256i step = _mm256_set1_epi32(static_cast<int>(8 * d));
  // A 32-bit gather of the last entry would read past the table: that lane
  // takes the entry from a register instead.
  const __m256i last = _mm256_set1_epi32(32767);
  const __m256i last_value = _mm256_set1_epi32(static_cast<std::uint16_t>(t[32767]));
  const int* base = reinterpret_cast<const int*>(t);
  std::int32_t j = 0;
  for (; j + 8 <= frames; j += 8) {
    const __m256i index = _mm256_srli_epi32(acc, 17);
    const __m256i inside = _mm256_xor_si256(_mm256_cmpeq_epi32(index, last), _mm256_set1_epi32(-1));
    __m256i v = _mm256_mask_i32gather_epi32(last_value, base, index, inside, 2);
    auto* at = reinterpret_cast<__m256i*>(pair + 2 * j);
    const __m256i kept = _mm256_loadu_si256(at);
    v = odd ? _mm256_blend_epi16(kept, _mm256_slli_epi32(v, 16), 0xAA) : _mm256_blend_epi16(kept, v, 0x55);
    _mm256_storeu_si256(at, v);
    acc = _mm256_add_epi32(acc, step);
  }
  PortableTone(t, pair + odd + 2 * j, a + static_cast<std::uint32_t>(j) * d, d, frames - j);
}

#define QUORVOX_AVX512 __attribute__((target("avx512f,avx512bw")))

// Sixteen frames a pass: one gather of sixteen entries, and a store of only
// this channel's samples (a 16-bit mask), so the other channel is neither
// read nor rewritten.
QUORVOX_AVX512 void Avx512Tone(const audio_sample* t, audio_sample* pair, bool odd, std::uint32_t a,
                               std::uint32_t d, std::int32_t frames)
{
  const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  __m512i acc = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(a)),
                                 _mm512_mullo_epi32(_mm512_set1_epi32(static_cast<int>(d)), lanes));
  const __m512i step = _mm512_set1_epi32(static_cast<int>(16 * d));
  // As in the AVX2 kernel, the last entry comes from a register.
  const __m512i last = _mm512_set1_epi32(32767);
  const __m512i last_value = _mm512_set1_epi32(static_cast<std::uint16_t>(t[32767]));
  const __mmask32 mine = odd ? 0xAAAAAAAAu : 0x55555555u;
  const int* base = reinterpret_cast<const int*>(t);
  std::int32_t j = 0;
  for (; j + 16 <= frames; j += 16) {
    // (The zero-masked shifts: GCC 12 warns on the plain ones' undefined source.)
    const __m512i index = _mm512_maskz_srli_epi32(0xFFFF, acc, 17);
    const __mmask16 inside = _mm512_cmpneq_epi32_mask(index, last);
    __m512i v = _mm512_mask_i32gather_epi32(last_value, inside, index, base, 2);
    if (odd)
      v = _mm512_maskz_slli_epi32(0xFFFF, v, 16);
    _mm512_mask_storeu_epi16(pair + 2 * j, mine, v);
    acc = _mm512_add_epi32(acc, step);
  }
  PortableTone(t, pair + odd + 2 * j, a + static_cast<std::uint32_t>(j) * d, d, frames - j);
}

ToneKernel BestTone()
{
  static const ToneKernel best = ToneKernelAvailable(ToneKernel::avx512) ? ToneKernel::avx512
                                 : ToneKernelAvailable(ToneKernel::avx2) ? ToneKernel::avx2
                                                                         : ToneKernel::portable;
  return best;
}

}  // namespace

bool ToneKernelAvailable(ToneKernel kernel)
{
  switch (kernel) {
  case ToneKernel::automatic:
  case ToneKernel::portable:
    return true;
  case ToneKernel::avx2:
    return __builtin_cpu_supports("avx2");
  case ToneKernel::avx512:
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  }
  return false;
}

namespace {

// sin(2 pi i / 32768) over the first quarter wave, correctly rounded to long
// double by the compiler: no start pays for 8191 long double sines (some
// 170 ns each), and the tables do not depend on the C library's sine. For
// every level the window can set, the tables are the same as from glibc's.
constexpr std::array<long double, 8192> QuarterSine()
{
  std::array<long double, 8192> q{};
  for (int i = 1; i <= 8191; ++i)
    q[i] = __builtin_sinl(((i * 2.0L) * kPi) / 32768.0L);
  return q;
}
constexpr std::array<long double, 8192> kQuarterSine = QuarterSine();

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
    const audio_sample v = RoundToSample((kQuarterSine[i] * 32767.0L) * amplitude);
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
  FillToneSamplesWith(ToneKernel::automatic, table, buffer, frequency, phase, first, frames);
}

void FillToneSamplesWith(ToneKernel kernel, const TSineTable& table, TBuffer& buffer, long double frequency,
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
  const std::uint32_t d = inc << 2;
  const std::uint32_t a = start << 2;
  if (kernel == ToneKernel::automatic)
    kernel = BestTone();
  // The vector kernel's stores span whole frame pairs, which a buffer of
  // whole frames always holds.
  if (kernel == ToneKernel::avx512 && ToneKernelAvailable(kernel))
    Avx512Tone(table.data(), buffer.data() + (first & ~1), (first & 1) != 0, a, d, frames);
  else if (kernel == ToneKernel::avx2 && ToneKernelAvailable(kernel))
    Avx2Tone(table.data(), buffer.data() + (first & ~1), (first & 1) != 0, a, d, frames);
  else
    PortableTone(table.data(), buffer.data() + first, a, d, frames);
  phase = static_cast<std::int32_t>((start + inc * static_cast<std::uint32_t>(frames)) & kPhaseMask);
}
