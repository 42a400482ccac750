// Writes one channel of a noise colour as raw 32-bit floats at RMS 0.1 of
// full scale, for bench/noise_accuracy.sh to analyse beside other tools'.
// Usage: quorvox_noise_dump COLOUR RATE SECONDS SEED > FILE
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "synth/signals/noise_colours.h"

int main(int argc, char** argv)
{
  using signals::NoiseColour;
  const char* names[] = {"white", "gaussian", "pink", "brown", "blue", "violet", "st2095"};
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s COLOUR RATE SECONDS SEED\n", argv[0]);
    return 2;
  }
  int colour = -1;
  for (int i = 0; i < 7; ++i)
    if (std::strcmp(argv[1], names[i]) == 0)
      colour = i;
  if (colour < 0) {
    std::fprintf(stderr, "unknown colour: %s\n", argv[1]);
    return 2;
  }
  const double rate = std::atof(argv[2]);
  const auto frames = static_cast<std::size_t>(std::atof(argv[3]) * rate);
  auto source = signals::MakeNoise(static_cast<NoiseColour>(colour), rate, std::strtoull(argv[4], nullptr, 10));
  std::vector<double> block(65536);
  std::vector<float> out(block.size());
  for (std::size_t done = 0; done < frames; done += block.size()) {
    const std::size_t n = std::min(block.size(), frames - done);
    source->Fill(block.data(), n);
    for (std::size_t i = 0; i < n; ++i)
      out[i] = static_cast<float>(0.1 * block[i]);
    if (std::fwrite(out.data(), sizeof(float), n, stdout) != n)
      return 1;
  }
  return 0;
}
