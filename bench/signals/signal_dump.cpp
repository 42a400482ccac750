// Writes one channel of a measurement signal as raw 64-bit floats: the
// samples a render makes at its level before the file's format rounds them,
// for bench/signals_quality.sh to measure below 32-bit float's resolution.
// Usage: quorvox_signal_dump NAME RATE SECONDS DBFS > FILE
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "synth/signals/rendering.h"

int main(int argc, char** argv)
{
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s NAME RATE SECONDS DBFS\n", argv[0]);
    return 2;
  }
  signals::Request request;
  request.name = argv[1];
  request.rate = std::atoi(argv[2]);
  request.seconds = std::atof(argv[3]);
  request.dbfs = std::atof(argv[4]);
  request.fade_ms = 0;
  request.outputs = 1;
  request.format = signals::SampleFormat::f32;
  std::string why;
  // The rendering judges the request and sets the gain; the signal made
  // again from the same request gives the same samples before it.
  const auto rendering = signals::Rendering::Make(request, why);
  const auto signal = rendering ? signals::MakeSignal(request, why) : nullptr;
  if (!signal) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 2;
  }
  const double gain = rendering->Gain();
  std::vector<double> block(65536);
  for (std::uint64_t done = 0; done < rendering->Frames(); done += block.size()) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), rendering->Frames() - done));
    signal->Fill(block.data(), n);
    for (std::size_t i = 0; i < n; ++i)
      block[i] *= gain;
    if (std::fwrite(block.data(), sizeof(double), n, stdout) != n)
      return 1;
  }
  return 0;
}
