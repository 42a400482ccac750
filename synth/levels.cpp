/*
 * Converts level steps to amplitude; step equal to stepsPer20dB gives 0.1.
 */
#include "synth/levels.h"

#include <cmath>

long double LevelToAmplitude(int step, int stepsPer20dB)
{
  if (step == 0)
    return 1.0L;
  return std::pow(10.0L, static_cast<long double>(-step) / static_cast<long double>(stepsPer20dB));
}
