/*
 * Builds a typed frequency as an integer fraction, and finds how soon a tone's phase count
 * repeats.
 */
#include "synth/signals/exact_hz.h"

#include <numeric>

namespace signals {

std::optional<ExactHz> ParseHz(std::string_view text)
{
  ExactHz f;
  bool point = false, digits = false;
  int decimals = 0;
  for (const char c : text) {
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    // Checked before the multiply: units up to 10^17 leave room for another digit in 64 bits.
    if (c < '0' || c > '9' || (point && ++decimals > 9) || f.units > 100'000'000'000'000'000ULL)
      return std::nullopt;
    f.units = f.units * 10 + static_cast<std::uint64_t>(c - '0');
    digits = true;
  }
  if (!digits)
    return std::nullopt;
  for (int i = 0; i < decimals; ++i)
    f.per_hz *= 10;
  // In lowest terms over a power of ten: 1000.50 is 10005 / 10.
  while (f.per_hz > 1 && f.units % 10 == 0) {
    f.units /= 10;
    f.per_hz /= 10;
  }
  if (f.Hz() > 1e7)
    return std::nullopt;
  return f;
}

std::uint64_t ExactPhase::Period() const
{
  // 1000 Hz at 48000 frames has gcd 1000, so 48 frames; a zero step never moves.
  return step_ == 0 ? 1 : modulus_ / std::gcd(step_, modulus_);
}

}  // namespace signals
