/*
 * Expands one 64-bit seed into sixteen independent lanes, then produces output a row at a time: a
 * refill steps all the lanes together and leaves sixteen values that NextU32 hands out one by one.
 * The index next_ links the two, and kLanes in it means the row is used up.
 */
#include "synth/random.h"

#include <chrono>

namespace {

std::uint64_t SplitMix64(std::uint64_t& x)
{
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// k must lie in 1..31, since 0 would shift by the full 32 bits.
constexpr std::uint32_t Rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

}  // namespace

RandomSource::RandomSource()
    : RandomSource(static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count()))
{
}

RandomSource::RandomSource(std::uint64_t seed) { Seed(seed); }

void RandomSource::Seed(std::uint64_t seed)
{
  // SplitMix64 spreads one 64-bit seed over all 64 state words.
  std::uint64_t x = seed;
  for (int lane = 0; lane < kLanes; ++lane) {
    const std::uint64_t a = SplitMix64(x);
    const std::uint64_t b = SplitMix64(x);
    lanes_.s[0][lane] = static_cast<std::uint32_t>(a);
    lanes_.s[1][lane] = static_cast<std::uint32_t>(a >> 32);
    lanes_.s[2][lane] = static_cast<std::uint32_t>(b);
    lanes_.s[3][lane] = static_cast<std::uint32_t>(b >> 32);
    if ((a | b) == 0)
      lanes_.s[0][lane] = 1;  // an all-zero state would stay zero forever
  }
  // Discards values left from the earlier sequence, so the next draw refills from the new state.
  next_ = kLanes;
}

void RandomSource::Refill()
{
  auto& s = lanes_.s;
  for (int i = 0; i < kLanes; ++i) {
    // The output comes from word 1 before the step below changes it.
    pending_[i] = Rotl(s[1][i] * 5, 7) * 9;
    const std::uint32_t t = s[1][i] << 9;
    s[2][i] ^= s[0][i];
    s[3][i] ^= s[1][i];
    s[1][i] ^= s[2][i];
    s[0][i] ^= s[3][i];
    s[2][i] ^= t;
    s[3][i] = Rotl(s[3][i], 11);
  }
  next_ = 0;
}
