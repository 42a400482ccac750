// The uniform pseudo-random source behind white noise: 16 interleaved
// xoshiro128** generators, so bulk consumers can step all of them at once with
// vector instructions. Not cryptographic; one instance per owner, no globals.
#pragma once

#include <cstdint>

class RandomSource {
public:
  static constexpr int kLanes = 16;

  // State words: s[w][lane] is word w (0..3) of one lane's xoshiro128** state.
  struct Lanes {
    std::uint32_t s[4][kLanes];
  };

  // Seeded once from the high-resolution clock.
  RandomSource();
  explicit RandomSource(std::uint64_t seed);

  // Restarts the sequence; the same seed always gives the same values.
  void Seed(std::uint64_t seed);

  // Values come lane by lane: one step of all lanes yields lanes 0..15 in
  // order, then the next step. Uniform is NextU32 scaled by 2^-32: [0, 1)
  // with 32-bit resolution.
  std::uint32_t NextU32()
  {
    if (next_ == kLanes)
      Refill();
    return pending_[next_++];
  }
  long double Uniform() { return static_cast<long double>(NextU32()) * 0x1p-32L; }

  // For vector consumers that step the lanes themselves: first draw the
  // Pending() values left from the last step with NextU32, then step State()
  // in place, each step giving lanes 0..15 in order; the sequence is then the
  // one NextU32 alone would give.
  int Pending() const { return kLanes - next_; }
  Lanes& State() { return lanes_; }

private:
  void Refill();

  Lanes lanes_{};
  std::uint32_t pending_[kLanes]{};
  int next_ = kLanes;  // index of the next value in pending_
};
