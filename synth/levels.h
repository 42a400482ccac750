// The level law: attenuation steps to a linear amplitude.
#pragma once

// 10^(-step / stepsPer20dB) in extended precision; step 0 is exactly 1.0.
long double LevelToAmplitude(int step, int stepsPer20dB);
