#include "synth/noise.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QUORVOX_X86_KERNELS 1
#endif

namespace {

// s = r × 65536 − 32768 with r = u × 2^-32, in this order.
inline long double Centered(std::uint32_t u)
{
  const long double r = static_cast<long double>(u) * 0x1p-32L;
  return r * 65536.0L - 32768.0L;
}

inline void ExactFrame(std::uint32_t u, audio_sample* out, long double left, long double right)
{
  const long double s = Centered(u);
  out[0] = NoiseSample(left, s);
  out[1] = NoiseSample(right, s);
}

// Frames one at a time through NextU32: the portable kernel, and the frames
// before and after the whole steps of a vector kernel.
void PortableFrames(audio_sample* out, std::int32_t frames, long double left, long double right,
                    RandomSource& random)
{
  for (std::int32_t k = 0; k < frames; ++k)
    ExactFrame(random.NextU32(), out + 2 * k, left, right);
}

#ifdef QUORVOX_X86_KERNELS

// The vector kernels take a step of all 16 lanes per 16 frames. Each product
// amplitude × s is formed in double as (amplitude / 65536) × (u − 2^31) and
// rounded to a multiple of 2^-15 by adding 1.5 × 2^37, whose low 32 bits then
// hold it in fixed point with 15 fraction bits. That value is within
// 2^-16 + 2^-37 of the exact product, so unless its fraction lies within one
// unit of one half, rounding it half up gives the integer that rounding the
// extended-precision product half to even gives. The rare groups with such a
// fraction are redone exactly. Amplitudes must lie within -1..1 so that the
// fixed-point value fits in 32 bits.
constexpr double kFixedMagic = 0x1.8p37;
constexpr int kHalf = 0x4000;       // one half in 15 fraction bits
constexpr int kNearHalf = 0x4001;   // maps fractions 0x3FFF..0x4001 to 0..2
constexpr int kFractionMask = 0x7FFF;

void ExactGroup(const std::uint32_t* u, int n, audio_sample* out, long double left, long double right)
{
  for (int i = 0; i < n; ++i)
    ExactFrame(u[i], out + 2 * i, left, right);
}

inline __m128i Rotl(__m128i x, int k) { return _mm_or_si128(_mm_slli_epi32(x, k), _mm_srli_epi32(x, 32 - k)); }

// Low 32 bits of each of four doubles.
inline __m128i LowWords(__m128d a, __m128d b)
{
  return _mm_castps_si128(_mm_shuffle_ps(_mm_castpd_ps(a), _mm_castpd_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
}

void Sse2Steps(RandomSource::Lanes& lanes, audio_sample* out, std::int32_t steps, long double left,
               long double right)
{
  constexpr int kGroups = RandomSource::kLanes / 4;
  __m128i a[kGroups], b[kGroups], c[kGroups], d[kGroups];
  for (int g = 0; g < kGroups; ++g) {
    a[g] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&lanes.s[0][4 * g]));
    b[g] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&lanes.s[1][4 * g]));
    c[g] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&lanes.s[2][4 * g]));
    d[g] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&lanes.s[3][4 * g]));
  }
  const __m128d ls = _mm_set1_pd(static_cast<double>(left / 65536.0L));
  const __m128d rs = _mm_set1_pd(static_cast<double>(right / 65536.0L));
  const __m128d magic = _mm_set1_pd(kFixedMagic);
  const __m128i sign = _mm_set1_epi32(static_cast<int>(0x80000000u));
  const __m128i half = _mm_set1_epi32(kHalf);
  const __m128i near_half = _mm_set1_epi32(kNearHalf);
  const __m128i fraction = _mm_set1_epi32(kFractionMask);
  const __m128i three = _mm_set1_epi32(3);
  const __m128i floor16 = _mm_set1_epi16(-32767);

  for (std::int32_t step = 0; step < steps; ++step) {
    for (int g = 0; g < kGroups; ++g) {
      // xoshiro128**: output from the old s1, then the state update.
      const __m128i s1 = b[g];
      const __m128i r7 = Rotl(_mm_add_epi32(_mm_slli_epi32(s1, 2), s1), 7);
      const __m128i u = _mm_add_epi32(_mm_slli_epi32(r7, 3), r7);
      const __m128i t = _mm_slli_epi32(s1, 9);
      c[g] = _mm_xor_si128(c[g], a[g]);
      d[g] = _mm_xor_si128(d[g], s1);
      b[g] = _mm_xor_si128(s1, c[g]);
      a[g] = _mm_xor_si128(a[g], d[g]);
      c[g] = _mm_xor_si128(c[g], t);
      d[g] = Rotl(d[g], 11);

      const __m128i v = _mm_xor_si128(u, sign);  // u − 2^31 as a signed value
      const __m128d v01 = _mm_cvtepi32_pd(v);
      const __m128d v23 = _mm_cvtepi32_pd(_mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
      const __m128i yl = LowWords(_mm_add_pd(_mm_mul_pd(v01, ls), magic), _mm_add_pd(_mm_mul_pd(v23, ls), magic));
      const __m128i yr = LowWords(_mm_add_pd(_mm_mul_pd(v01, rs), magic), _mm_add_pd(_mm_mul_pd(v23, rs), magic));
      const __m128i near = _mm_or_si128(_mm_cmplt_epi32(_mm_and_si128(_mm_add_epi32(yl, near_half), fraction), three),
                                        _mm_cmplt_epi32(_mm_and_si128(_mm_add_epi32(yr, near_half), fraction), three));
      const __m128i il = _mm_srai_epi32(_mm_add_epi32(yl, half), 15);
      const __m128i ir = _mm_srai_epi32(_mm_add_epi32(yr, half), 15);
      // Interleave left and right, saturate to 16 bits, lift -32768 to -32767.
      __m128i w = _mm_packs_epi32(_mm_unpacklo_epi32(il, ir), _mm_unpackhi_epi32(il, ir));
      w = _mm_max_epi16(w, floor16);
      audio_sample* o = out + 32 * step + 8 * g;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), w);
      if (__builtin_expect(_mm_movemask_epi8(near) != 0, 0)) {
        alignas(16) std::uint32_t drawn[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(drawn), u);
        ExactGroup(drawn, 4, o, left, right);
      }
    }
  }
  for (int g = 0; g < kGroups; ++g) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&lanes.s[0][4 * g]), a[g]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&lanes.s[1][4 * g]), b[g]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&lanes.s[2][4 * g]), c[g]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&lanes.s[3][4 * g]), d[g]);
  }
}

#define QUORVOX_AVX2 __attribute__((target("avx2,fma")))

QUORVOX_AVX2 inline __m256i Rotl256(__m256i x, int k)
{
  return _mm256_or_si256(_mm256_slli_epi32(x, k), _mm256_srli_epi32(x, 32 - k));
}

QUORVOX_AVX2 inline __m128i LowWords256(__m256d a)
{
  const __m256 p = _mm256_castpd_ps(a);
  return _mm_castps_si128(
      _mm_shuffle_ps(_mm256_castps256_ps128(p), _mm256_extractf128_ps(p, 1), _MM_SHUFFLE(2, 0, 2, 0)));
}

// The same steps eight lanes at a time, each multiply and add fused (one
// rounding fewer, within the same error bound).
QUORVOX_AVX2 void Avx2Steps(RandomSource::Lanes& lanes, audio_sample* out, std::int32_t steps, long double left,
                            long double right)
{
  constexpr int kGroups = RandomSource::kLanes / 8;
  __m256i a[kGroups], b[kGroups], c[kGroups], d[kGroups];
  for (int g = 0; g < kGroups; ++g) {
    a[g] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&lanes.s[0][8 * g]));
    b[g] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&lanes.s[1][8 * g]));
    c[g] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&lanes.s[2][8 * g]));
    d[g] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&lanes.s[3][8 * g]));
  }
  const __m256d ls = _mm256_set1_pd(static_cast<double>(left / 65536.0L));
  const __m256d rs = _mm256_set1_pd(static_cast<double>(right / 65536.0L));
  const __m256d magic = _mm256_set1_pd(kFixedMagic);
  const __m256i sign = _mm256_set1_epi32(static_cast<int>(0x80000000u));
  const __m256i half = _mm256_set1_epi32(kHalf);
  const __m256i near_half = _mm256_set1_epi32(kNearHalf);
  const __m256i fraction = _mm256_set1_epi32(kFractionMask);
  const __m256i three = _mm256_set1_epi32(3);
  const __m256i floor16 = _mm256_set1_epi16(-32767);

  for (std::int32_t step = 0; step < steps; ++step) {
    for (int g = 0; g < kGroups; ++g) {
      const __m256i s1 = b[g];
      const __m256i r7 = Rotl256(_mm256_add_epi32(_mm256_slli_epi32(s1, 2), s1), 7);
      const __m256i u = _mm256_add_epi32(_mm256_slli_epi32(r7, 3), r7);
      const __m256i t = _mm256_slli_epi32(s1, 9);
      c[g] = _mm256_xor_si256(c[g], a[g]);
      d[g] = _mm256_xor_si256(d[g], s1);
      b[g] = _mm256_xor_si256(s1, c[g]);
      a[g] = _mm256_xor_si256(a[g], d[g]);
      c[g] = _mm256_xor_si256(c[g], t);
      d[g] = Rotl256(d[g], 11);

      const __m256i v = _mm256_xor_si256(u, sign);
      const __m256d v0 = _mm256_cvtepi32_pd(_mm256_castsi256_si128(v));
      const __m256d v1 = _mm256_cvtepi32_pd(_mm256_extracti128_si256(v, 1));
      const __m256i yl = _mm256_set_m128i(LowWords256(_mm256_fmadd_pd(v1, ls, magic)),
                                          LowWords256(_mm256_fmadd_pd(v0, ls, magic)));
      const __m256i yr = _mm256_set_m128i(LowWords256(_mm256_fmadd_pd(v1, rs, magic)),
                                          LowWords256(_mm256_fmadd_pd(v0, rs, magic)));
      const __m256i near =
          _mm256_or_si256(_mm256_cmpgt_epi32(three, _mm256_and_si256(_mm256_add_epi32(yl, near_half), fraction)),
                          _mm256_cmpgt_epi32(three, _mm256_and_si256(_mm256_add_epi32(yr, near_half), fraction)));
      const __m256i il = _mm256_srai_epi32(_mm256_add_epi32(yl, half), 15);
      const __m256i ir = _mm256_srai_epi32(_mm256_add_epi32(yr, half), 15);
      // Unpack and pack work within each 128-bit half: frames 0..3, then 4..7.
      __m256i w = _mm256_packs_epi32(_mm256_unpacklo_epi32(il, ir), _mm256_unpackhi_epi32(il, ir));
      w = _mm256_max_epi16(w, floor16);
      audio_sample* o = out + 32 * step + 16 * g;
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), w);
      if (__builtin_expect(_mm256_movemask_epi8(near) != 0, 0)) {
        alignas(32) std::uint32_t drawn[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(drawn), u);
        ExactGroup(drawn, 8, o, left, right);
      }
    }
  }
  for (int g = 0; g < kGroups; ++g) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(&lanes.s[0][8 * g]), a[g]);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(&lanes.s[1][8 * g]), b[g]);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(&lanes.s[2][8 * g]), c[g]);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(&lanes.s[3][8 * g]), d[g]);
  }
}

#endif  // QUORVOX_X86_KERNELS

NoiseKernel Best()
{
  if (NoiseKernelAvailable(NoiseKernel::avx2))
    return NoiseKernel::avx2;
  if (NoiseKernelAvailable(NoiseKernel::sse2))
    return NoiseKernel::sse2;
  return NoiseKernel::portable;
}

}  // namespace

bool NoiseKernelAvailable(NoiseKernel kernel)
{
  switch (kernel) {
    case NoiseKernel::automatic:
    case NoiseKernel::portable:
      return true;
#ifdef QUORVOX_X86_KERNELS
    case NoiseKernel::sse2:
      return true;
    case NoiseKernel::avx2:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
    case NoiseKernel::sse2:
    case NoiseKernel::avx2:
      return false;
#endif
  }
  return false;
}

audio_sample NoiseSample(long double amplitude, long double s)
{
  // Limiting first keeps the conversion in range; the limits are whole, so
  // rounding after it gives what limiting the rounded value gives.
  long double x = amplitude * s;
  if (x > 32767.0L)
    x = 32767.0L;
  else if (x < -32767.0L)
    x = -32767.0L;
  return static_cast<audio_sample>(std::llrint(x));
}

std::int32_t FillWhiteNoiseSamples(TBuffer& buffer, std::int32_t buffer_bytes, long double left_amplitude,
                                   long double right_amplitude, out_levels relation, RandomSource& random,
                                   NoiseKernel kernel)
{
  assert(buffer_bytes >= 0 && buffer_bytes <= kBufferSamples);
  const long double left = left_amplitude;
  const long double right = relation == out_levels::phase_reverse ? -right_amplitude : right_amplitude;
  const std::int32_t frames = buffer_bytes / 2;
  audio_sample* out = buffer.data();

  NoiseKernel use = kernel == NoiseKernel::automatic ? Best() : kernel;
  if (!NoiseKernelAvailable(use) || !(std::fabs(left) <= 1.0L && std::fabs(right) <= 1.0L))
    use = NoiseKernel::portable;
  if (use == NoiseKernel::portable) {
    PortableFrames(out, frames, left, right, random);
    return frames;
  }

#ifdef QUORVOX_X86_KERNELS
  // Values left from the last step come first, so the frames take the
  // sequence NextU32 alone would give.
  std::int32_t done = std::min<std::int32_t>(random.Pending(), frames);
  PortableFrames(out, done, left, right, random);
  const std::int32_t steps = (frames - done) / RandomSource::kLanes;
  if (use == NoiseKernel::avx2)
    Avx2Steps(random.State(), out + 2 * done, steps, left, right);
  else
    Sse2Steps(random.State(), out + 2 * done, steps, left, right);
  done += steps * RandomSource::kLanes;
  PortableFrames(out + 2 * done, frames - done, left, right, random);
#endif
  return frames;
}
