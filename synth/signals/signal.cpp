// The signals by name, and the noise colours as signals: RMS law, their RMS
// being 1 (+3.01 dBFS at unit gain), same colour, rate and seed, same samples.
// Periodic noise plays its one period over and over.
#include "synth/signals/signal.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "synth/signals/bursts.h"
#include "synth/signals/noise_colours.h"
#include "synth/signals/sweeps.h"
#include "synth/signals/tones.h"

namespace signals {

const char* const kOutputNames[kMaxOutputs] = {"FL", "FR", "FC", "LFE", "BL", "BR", "SL", "SR"};

namespace {

struct Colour {
  const char* name;
  NoiseColour colour;
};
// MakeNoiseSignal looks names up here, but MakeSignal passes on only those that SignalNames also
// lists, so a new colour needs an entry in both.
constexpr Colour kColours[] = {{"white", NoiseColour::white}, {"gaussian", NoiseColour::gaussian},
                               {"pink", NoiseColour::pink},   {"brown", NoiseColour::brown},
                               {"blue", NoiseColour::blue},   {"violet", NoiseColour::violet},
                               {"st2095", NoiseColour::st2095}};

// Passes a NoiseSource on as a Signal. The peak is the source's bound, not a measured value, so
// the level check in Rendering::Make holds for whatever samples the seed gives.
class Noise final : public Signal {
public:
  explicit Noise(std::unique_ptr<NoiseSource> source) : source_(std::move(source))
  {
    // Rendering divides by the level, so noise of RMS 1 at -20 dBFS gets gain 0.1 / sqrt(2) =
    // 0.0707 and has the RMS of a sine at -20 dBFS.
    level = std::sqrt(2.0);
    peak = source_->PeakBound();
  }
  void Fill(double* out, std::size_t frames) override { source_->Fill(out, frames); }

private:
  std::unique_ptr<NoiseSource> source_;
};

// Holds the whole period in memory, so its peak is measured exactly. The period must not be empty,
// since Fill reads before it tests for the end; PeriodicNoise gives at least 2 frames.
class Periodic final : public Signal {
public:
  explicit Periodic(std::vector<double> period) : period_(std::move(period))
  {
    level = std::sqrt(2.0);
    peak = 0;
    for (const double v : period_)
      peak = std::max(peak, std::abs(v));
  }
  void Fill(double* out, std::size_t frames) override
  {
    for (std::size_t i = 0; i < frames; ++i) {
      out[i] = period_[at_];
      if (++at_ == period_.size())
        at_ = 0;
    }
  }

private:
  std::vector<double> period_;
  // Kept between calls to Fill, so the block size does not affect the samples.
  std::size_t at_ = 0;
};

std::unique_ptr<Signal> MakeNoiseSignal(const Request& request, std::string& why)
{
  // An exception from the noise makers ends in the refusal below, so the caller gets null and a
  // reason in place of a throw.
  try {
    if (request.name == "periodic-pink" || request.name == "periodic-white") {
      // A power of two shares no bit with the number below it: 8 & 7 is 0, while 6 & 5 is 4. The
      // test for less than 2 is needed too, as 0 and 1 would pass the bit test.
      if (request.period < 2 || (request.period & (request.period - 1)) != 0 || request.period > (std::size_t{1} << 24)) {
        why = "--period takes a power of two from 2 to 16777216 frames";
        return nullptr;
      }
      return std::make_unique<Periodic>(PeriodicNoise(
          request.name == "periodic-pink" ? NoiseColour::pink : NoiseColour::white, request.period, request.rate, request.seed));
    }
    for (const Colour& c : kColours)
      if (request.name == c.name)
        return std::make_unique<Noise>(MakeNoise(c.colour, request.rate, request.seed));
  } catch (const std::exception&) {
  }
  why = "--signal " + request.name + " is not made in this build yet";
  return nullptr;
}

}  // namespace

// The integer scales are the largest positive values, so +1 and -1 land on 32767 and -32767 in
// s16, and -32768 is not used.
double FullScale(SampleFormat format)
{
  return format == SampleFormat::s16 ? 32767.0 : format == SampleFormat::s24 ? 8388607.0 : 1.0;
}

const std::vector<std::string>& SignalNames()
{
  // Built on the first call and kept until the program ends, so the reference returned stays good.
  static const std::vector<std::string> names = {
      "sine",  "square",    "triangle",  "sawtooth", "white",    "gaussian",      "pink",           "brown",
      "blue",  "violet",    "st2095",    "periodic-pink", "periodic-white", "exp-sweep", "lin-sweep", "smpte",
      "din",   "ccif",      "two-tone",  "multitone", "burst",   "cea2010",       "jtest",          "dtmf",
      "polarity"};
  return names;
}

// Picks the maker by name. A null result comes with a reason in why, which is cleared first so
// that no earlier text is left in it.
std::unique_ptr<Signal> MakeSignal(const Request& request, std::string& why)
{
  why.clear();
  const std::string& n = request.name;
  if (n == "sine" || n == "square" || n == "triangle" || n == "sawtooth")
    return MakeTone(request, why);
  if (n == "exp-sweep" || n == "lin-sweep")
    return MakeSweep(request, why);
  if (n == "smpte" || n == "din" || n == "ccif" || n == "two-tone")
    return MakeTwoTone(request, why);
  if (n == "multitone")
    return MakeMultitone(request, why);
  if (n == "burst" || n == "cea2010" || n == "jtest" || n == "dtmf" || n == "polarity")
    return MakeBurst(request, why);
  // Must stay after the other branches: the list holds their names too, and "sine" sent to
  // MakeNoiseSignal would be refused. A name listed but given no branch above also ends up there.
  if (std::find(SignalNames().begin(), SignalNames().end(), n) != SignalNames().end())
    return MakeNoiseSignal(request, why);
  why = "--signal " + n + " is not a signal; quorvox --help lists them";
  return nullptr;
}

}  // namespace signals
