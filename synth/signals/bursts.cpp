// Bursts and the other signals, in full-scale units, all under the peak law
// (the level sets their peak as that of a sine at the level):
//   burst     N whole cycles of sin(2 pi f t) (--cycles N), then M cycles of
//             silence (--off M), over and over, each burst starting at the
//             sine's rising zero crossing; on the exact phase.
//   cea2010   one burst of 6.5 cycles of sin(2 pi f t) under a Hann window,
//             0.5 (1 - cos(2 pi f t / 6.5)), for 0 <= t < 6.5 / f
//             (CEA-2010's burst; f from --freq, 63 Hz unless told).
//   jtest     the J-test: a square at a quarter of the rate, +A, +A, -A, -A,
//             A the whole number of steps of the format nearest
//             full scale x 10^(L/20) / sqrt(2) (so its tone at rate/4 peaks as a
//             sine at L), with one step subtracted from every sample in the
//             second half of each 192 frames (a square at rate / 192 in the
//             lowest bit). Written undithered; float output steps as 24 bits.
//   dtmf      per digit of --digits, the ITU-T Q.23 pair (low 697 770 852 941,
//             high 1209 1336 1477 1633 Hz) at equal amplitudes, each starting
//             at phase 0, for --tone MS, then --pause MS of silence; the last
//             pause left off.
//   polarity  a positive raised-cosine pulse sin^2(pi t f) lasting 1 / f
//             (f = --freq, 500 Hz unless told), twice a second: a speaker
//             wired the wrong way round moves in first.
#include "synth/signals/bursts.h"

#include <cmath>

#include "synth/signals/tones.h"

namespace signals {
namespace {

constexpr double kPi = 3.14159265358979323846;

class Burst final : public Signal {
public:
  Burst(ExactHz f, int rate, int on, int off) : phase_(f, rate), on_(on), cycle_length_(on + off)
  {
    law = LevelLaw::peak;
  }
  void Fill(double* out, std::size_t frames) override
  {
    for (std::size_t i = 0; i < frames; ++i) {
      out[i] = cycle_ < on_ ? std::sin(2 * kPi * phase_.Cycles()) : 0.0;
      const std::uint64_t before = phase_.Count();
      phase_.Advance();
      if (phase_.Count() < before) {
        if (++cycle_ == cycle_length_)
          cycle_ = 0;
      }
    }
  }

private:
  ExactPhase phase_;
  int on_, cycle_length_;
  int cycle_ = 0;
};

class Cea2010 final : public Signal {
public:
  Cea2010(ExactHz f, int rate) : phase_(f, rate)
  {
    law = LevelLaw::peak;
    // Frames n with n f / rate < 6.5.
    const double cycles = 6.5 * rate / f.Hz();
    frames = static_cast<std::uint64_t>(std::ceil(cycles));
  }
  void Fill(double* out, std::size_t count) override
  {
    for (std::size_t i = 0; i < count; ++i) {
      const double c = static_cast<double>(whole_) + phase_.Cycles();
      out[i] = c < 6.5 ? std::sin(2 * kPi * phase_.Cycles()) * 0.5 * (1 - std::cos(2 * kPi * c / 6.5)) : 0.0;
      const std::uint64_t before = phase_.Count();
      phase_.Advance();
      if (phase_.Count() < before)
        ++whole_;
    }
  }

private:
  ExactPhase phase_;
  std::uint64_t whole_ = 0;
};

class JTest final : public Signal {
public:
  JTest(double steps_of_full_scale, double a_steps) : scale_(steps_of_full_scale), a_(a_steps)
  {
    law = LevelLaw::peak;
    prescaled = true;
    peak = (std::sqrt(2.0) * a_ + 1) / scale_;
    level = peak;
  }
  void Fill(double* out, std::size_t frames) override
  {
    for (std::size_t i = 0; i < frames; ++i, ++n_) {
      const double v = (n_ % 4 < 2 ? a_ : -a_) - (n_ % 192 < 96 ? 0 : 1);
      out[i] = v / scale_;
    }
  }

private:
  double scale_, a_;
  std::uint64_t n_ = 0;
};

struct DtmfPair {
  char digit;
  int low, high;
};
constexpr DtmfPair kDtmf[] = {
    {'1', 697, 1209}, {'2', 697, 1336}, {'3', 697, 1477}, {'A', 697, 1633}, {'4', 770, 1209}, {'5', 770, 1336},
    {'6', 770, 1477}, {'B', 770, 1633}, {'7', 852, 1209}, {'8', 852, 1336}, {'9', 852, 1477}, {'C', 852, 1633},
    {'*', 941, 1209}, {'0', 941, 1336}, {'#', 941, 1477}, {'D', 941, 1633}};

class Dtmf final : public Signal {
public:
  Dtmf(std::vector<DtmfPair> digits, std::uint64_t tone, std::uint64_t pause, int rate)
      : digits_(std::move(digits)), tone_(tone), pause_(pause), rate_(static_cast<std::uint64_t>(rate))
  {
    law = LevelLaw::peak;
    frames = digits_.size() * (tone_ + pause_) - pause_;
  }
  void Fill(double* out, std::size_t count) override
  {
    for (std::size_t i = 0; i < count; ++i, ++n_) {
      const std::uint64_t d = n_ / (tone_ + pause_), k = n_ % (tone_ + pause_);
      if (d >= digits_.size() || k >= tone_) {
        out[i] = 0;
        continue;
      }
      // Whole frequencies: the phase k f / rate in cycles, exactly.
      const auto at = [&](int hz) {
        return std::sin(2 * kPi * static_cast<double>(k * static_cast<std::uint64_t>(hz) % rate_) /
                        static_cast<double>(rate_));
      };
      out[i] = 0.5 * (at(digits_[d].low) + at(digits_[d].high));
    }
  }

private:
  std::vector<DtmfPair> digits_;
  std::uint64_t tone_, pause_, rate_;
  std::uint64_t n_ = 0;
};

class Polarity final : public Signal {
public:
  Polarity(double hz, int rate) : width_(rate / hz), every_(rate / 2.0)
  {
    law = LevelLaw::peak;
  }
  void Fill(double* out, std::size_t count) override
  {
    for (std::size_t i = 0; i < count; ++i, ++n_) {
      const double into = std::fmod(static_cast<double>(n_), every_);
      const double s = std::sin(kPi * into / width_);
      out[i] = into < width_ ? s * s : 0.0;
    }
  }

private:
  double width_, every_;
  std::uint64_t n_ = 0;
};

}  // namespace

std::unique_ptr<Signal> MakeBurst(const Request& request, std::string& why)
{
  const bool cea = request.name == "cea2010", polarity = request.name == "polarity";
  if (request.name == "jtest") {
    const double scale = request.format == SampleFormat::s16 ? 32767 : 8388607;
    const double a = std::nearbyint(scale * std::pow(10.0, request.dbfs / 20) / std::sqrt(2.0));
    if (a < 1) {
      why = "--dbfs is too low for a J-test: its square would have no steps";
      return nullptr;
    }
    return std::make_unique<JTest>(scale, a);
  }
  if (request.name == "dtmf") {
    std::vector<DtmfPair> digits;
    for (const char c : request.digits) {
      const char u = (c >= 'a' && c <= 'd') ? static_cast<char>(c - 'a' + 'A') : c;
      const DtmfPair* found = nullptr;
      for (const DtmfPair& p : kDtmf)
        if (p.digit == u)
          found = &p;
      if (!found) {
        why = std::string("--digits takes 0-9, *, #, A-D; not \"") + c + "\"";
        return nullptr;
      }
      digits.push_back(*found);
    }
    if (digits.empty()) {
      why = "--signal dtmf needs --digits, such as --digits 0123456789*#";
      return nullptr;
    }
    const auto frames = [&](double ms) { return static_cast<std::uint64_t>(std::nearbyint(ms * request.rate / 1000)); };
    if (frames(request.tone_ms) < 1) {
      why = "--tone is shorter than one frame";
      return nullptr;
    }
    return std::make_unique<Dtmf>(digits, frames(request.tone_ms), frames(request.pause_ms), request.rate);
  }
  if (request.freqs.size() > 1) {
    why = "--signal " + request.name + " takes one --freq";
    return nullptr;
  }
  const ExactHz f = !request.freqs.empty() ? request.freqs[0] : cea ? ExactHz{63, 1} : polarity ? ExactHz{500, 1} : ExactHz{1000, 1};
  why = BelowHalfRate("freq", f.Hz(), request.rate);
  if (!why.empty())
    return nullptr;
  if (cea)
    return std::make_unique<Cea2010>(f, request.rate);
  if (polarity) {
    if (f.Hz() < 2) {
      why = "--freq of a polarity pulse is 2 Hz or more: it lasts 1 / f, and comes twice a second";
      return nullptr;
    }
    return std::make_unique<Polarity>(f.Hz(), request.rate);
  }
  if (request.cycles < 1 || request.off < 0) {
    why = "--cycles takes a whole number of cycles from 1, --off from 0";
    return nullptr;
  }
  return std::make_unique<Burst>(f, request.rate, request.cycles, request.off);
}

}  // namespace signals
