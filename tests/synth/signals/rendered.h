// A signal rendered through the library, read back as numbers: each output's
// samples in the format's steps (s16, s24) or as floats.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "synth/signals/rendering.h"

namespace signaltest {

constexpr long double kPi = 3.141592653589793238462643383279502884L;

struct Rendered {
  std::string why;  // the refusal, if any
  int outputs = 0;
  std::vector<double> samples;  // interleaved: steps, or floats
  double At(std::size_t frame, int output = 0) const { return samples[frame * outputs + output]; }
  std::size_t Frames() const { return outputs ? samples.size() / outputs : 0; }
};

// At most `limit` frames of the signal (all of it if it ends first).
inline Rendered Render(const signals::Request& request, std::size_t limit)
{
  Rendered r;
  auto rendering = signals::Rendering::Make(request, r.why);
  if (!rendering)
    return r;
  r.outputs = request.outputs;
  const std::size_t n = rendering->Frames() ? std::min<std::size_t>(limit, rendering->Frames()) : limit;
  r.samples.resize(n * request.outputs);
  if (request.format == signals::SampleFormat::f32) {
    std::vector<float> f(r.samples.size());
    EXPECT_EQ(rendering->NextFloats(f.data(), n), n);
    r.samples.assign(f.begin(), f.end());
  } else {
    std::vector<std::int32_t> i(r.samples.size());
    EXPECT_EQ(rendering->NextInts(i.data(), n), n);
    r.samples.assign(i.begin(), i.end());
  }
  return r;
}

inline double Steps(signals::SampleFormat f)
{
  return f == signals::SampleFormat::s16 ? 32767.0 : f == signals::SampleFormat::s24 ? 8388607.0 : 1.0;
}

// The sample a format holds for `x` of full scale, undithered: whole steps
// for the integers, exactly; within 2^-23 of full scale for float.
inline void ExpectSample(signals::SampleFormat f, double got, long double x, const std::string& where)
{
  if (f == signals::SampleFormat::f32)
    EXPECT_NEAR(got, static_cast<double>(x), 0x1p-23) << where;
  else
    EXPECT_EQ(got, std::nearbyint(static_cast<double>(x) * Steps(f))) << where;
}

inline signals::Request Request(const std::string& name, int rate, signals::SampleFormat format)
{
  signals::Request s;
  s.name = name;
  s.rate = rate;
  s.format = format;
  s.dither = false;
  s.fade_ms = 0;
  s.seconds = 1;
  return s;
}

}  // namespace signaltest
