// White noise for the looped programme: one random value per frame, scaled by
// each channel's amplitude, rounded half to even and held to -32767..32767.
#pragma once

#include <cstdint>

#include "synth/random.h"
#include "synth/types.h"

// Ways to compute the same samples; every kernel gives identical output.
// `automatic` takes the fastest this processor runs.
enum class NoiseKernel { automatic, portable, sse2, avx2 };

bool NoiseKernelAvailable(NoiseKernel kernel);

// One noise sample exactly as specified: amplitude × s in extended precision,
// rounded half to even, limited to -32767..32767.
audio_sample NoiseSample(long double amplitude, long double s);

// Fills buffer_bytes / 2 frames (buffer_bytes counts 16-bit samples) from one
// draw per frame, s = r × 65536 − 32768: left = left_amplitude × s and right =
// right_amplitude × s, the right negated for phase_reverse. Returns the frames.
std::int32_t FillWhiteNoiseSamples(TBuffer& buffer, std::int32_t buffer_bytes, long double left_amplitude,
                                   long double right_amplitude, out_levels relation, RandomSource& random,
                                   NoiseKernel kernel = NoiseKernel::automatic);
