// Sine tables and the phase-accumulator oscillator that every tone comes from.
// Phase: an unsigned 30-bit fraction of a period held in 32 bits; the table
// index is its top 15 bits, so 2^30 is one period and no interpolation is done.
#pragma once

#include "synth/types.h"

constexpr std::int32_t kPhaseMask = 0x3FFFFFFF;

// Fills one period scaled by amplitude (a linear factor of full scale;
// negative inverts). Built from a quarter period and mirrored.
void BuildSineTable(PSineTable table, long double amplitude);

// Phase added per frame for a frequency in Hz: round(f * 2^30 / 44100),
// low 32 bits. Beyond about 3.8e14 Hz, where that product cannot be rounded,
// the frequency's alias (f modulo 44100) gives the same phase steps; an
// infinite or NaN frequency gives 0.
std::int32_t PhaseIncrement(long double frequency);

// Writes `frames` samples of one channel from `table` into `buffer`, starting
// at sample index `first` and stepping by 2, reading before advancing `phase`.
// Counts of 0 or less write nothing and leave the phase as it was. An
// infinite or NaN frequency writes silence and leaves the phase as it was.
void FillToneSamples(const TSineTable& table, TBuffer& buffer, long double frequency,
                     std::int32_t& phase, std::int32_t first, std::int32_t frames);

// Ways to compute the same tone; every kernel gives identical samples.
// `automatic` takes the fastest this processor runs. The vector kernel
// rewrites the other channel's samples in the stretch it fills with the
// values they held.
enum class ToneKernel { automatic, portable, avx2, avx512 };

bool ToneKernelAvailable(ToneKernel kernel);

void FillToneSamplesWith(ToneKernel kernel, const TSineTable& table, TBuffer& buffer, long double frequency,
                         std::int32_t& phase, std::int32_t first, std::int32_t frames);
