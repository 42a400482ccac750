// The level law against its worked figures.
#include <gtest/gtest.h>

#include "synth/levels.h"

namespace {

// Each expected figure is 10^(-step / stepsPer20dB): 12 steps at 20 per 20 dB give 10^-0.6 =
// 0.25119, and 26 at 30 give 0.13594.
TEST(LevelLaw, WorkedFigures)
{
  struct Case {
    int step;
    int stepsPer20dB;
    double expected;
    double tolerance;
  };
  const Case cases[] = {
      {0, 20, 1.0, 0.0},   {0, 1, 1.0, 0.0},        {0, 30, 1.0, 0.0},      {12, 20, 0.25119, 5e-6},
      {26, 20, 0.05012, 5e-6}, {1, 1, 0.1, 1e-15},  {26, 30, 0.13594, 5e-6}, {20, 20, 0.1, 1e-15},
  };
  for (const Case& c : cases) {
    const long double a = LevelToAmplitude(c.step, c.stepsPer20dB);
    // Step 0 must give exactly 1, so a zero tolerance selects an exact comparison.
    if (c.tolerance == 0.0)
      EXPECT_EQ(a, 1.0L) << c.step << "/" << c.stepsPer20dB;
    else
      EXPECT_NEAR(static_cast<double>(a), c.expected, c.tolerance) << c.step << "/" << c.stepsPer20dB;
  }
}

}  // namespace
