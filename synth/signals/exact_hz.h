// A frequency as typed, kept exactly: `units` of 1/`per_hz` hertz, with
// per_hz a power of ten (1000.25 Hz is 100025 / 100). A tone's phase is
// then a whole number of steps of 1/(per_hz x rate) of a cycle, which an
// integer holds without rounding, so no drift accumulates over any length.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace signals {

struct ExactHz {
  std::uint64_t units = 0;
  std::uint64_t per_hz = 1;
  double Hz() const { return static_cast<double>(units) / static_cast<double>(per_hz); }
};

// Digits with at most one point and at most 9 digits after it; the value
// from 0 to 10^7 Hz. Nothing else.
std::optional<ExactHz> ParseHz(std::string_view text);

// The phase of a tone of frequency `f` at `rate` frames a second: a count of
// 1/modulus cycles, stepped once a frame.
class ExactPhase {
public:
  ExactPhase() = default;
  ExactPhase(ExactHz f, int rate)
      : step_(f.units), modulus_(f.per_hz * static_cast<std::uint64_t>(rate))
  {
    step_ %= modulus_;
  }
  // Where it stands, in cycles, [0, 1).
  double Cycles() const { return static_cast<double>(count_) / static_cast<double>(modulus_); }
  std::uint64_t Count() const { return count_; }
  std::uint64_t Modulus() const { return modulus_; }
  std::uint64_t Step() const { return step_; }
  void Advance()
  {
    count_ += step_;
    if (count_ >= modulus_)
      count_ -= modulus_;
  }
  // Frames after which the phase is back where it started.
  std::uint64_t Period() const;

private:
  std::uint64_t count_ = 0;
  std::uint64_t step_ = 0;
  std::uint64_t modulus_ = 1;
};

}  // namespace signals
