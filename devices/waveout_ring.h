// A fixed-capacity queue between exactly one producer thread and one consumer
// thread, without locks and without allocation after construction. Between
// the wave-output device's UI side and its audio callback.
#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

template <typename T>
class SpscRing {
public:
  explicit SpscRing(std::size_t capacity) : slots_(capacity + 1) {}

  // Producer side. False when full.
  bool Push(const T& value)
  {
    const std::size_t w = write_.load(std::memory_order_relaxed);
    const std::size_t next = Next(w);
    if (next == read_.load(std::memory_order_acquire))
      return false;
    slots_[w] = value;
    write_.store(next, std::memory_order_release);
    return true;
  }

  // Consumer side: the oldest element, or null when empty. The consumer may
  // change the element in place until it pops it.
  T* Front()
  {
    const std::size_t r = read_.load(std::memory_order_relaxed);
    if (r == write_.load(std::memory_order_acquire))
      return nullptr;
    return &slots_[r];
  }

  void Pop() { read_.store(Next(read_.load(std::memory_order_relaxed)), std::memory_order_release); }

  // Either side; exact only while the other side is idle.
  bool Empty() const { return read_.load(std::memory_order_acquire) == write_.load(std::memory_order_acquire); }

  // Only while neither side runs.
  void Clear()
  {
    read_.store(0, std::memory_order_relaxed);
    write_.store(0, std::memory_order_relaxed);
  }

private:
  std::size_t Next(std::size_t i) const { return i + 1 == slots_.size() ? 0 : i + 1; }

  std::vector<T> slots_;  // one slot stays free to tell full from empty
  std::atomic<std::size_t> read_{0};
  std::atomic<std::size_t> write_{0};
};
