// The samples being sent, for the Signals panel's pictures: the sound thread
// only copies into this ring, never waiting; the window's thread reads the
// newest ones when it paints. One writer, one reader, no lock.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class ScopeRing {
public:
  static constexpr std::size_t kSize = std::size_t{1} << 15;  // frames, a power of two

  // The sound thread.
  void Push(const float* samples, std::size_t count)
  {
    std::uint64_t w = written_.load(std::memory_order_relaxed);
    for (std::size_t i = 0; i < count; ++i)
      ring_[(w + i) & (kSize - 1)].store(samples[i], std::memory_order_relaxed);
    written_.store(w + count, std::memory_order_release);
  }

  // The reader: the newest `count` samples (at most kSize / 2), false while
  // fewer have been written.
  bool Newest(std::size_t count, std::vector<float>& out) const
  {
    const std::uint64_t w = written_.load(std::memory_order_acquire);
    if (w < count)
      return false;
    out.resize(count);
    for (std::size_t i = 0; i < count; ++i)
      out[i] = ring_[(w - count + i) & (kSize - 1)].load(std::memory_order_relaxed);
    return true;
  }

  void Clear() { written_.store(0, std::memory_order_release); }

private:
  std::array<std::atomic<float>, kSize> ring_{};
  std::atomic<std::uint64_t> written_{0};
};
