// Sample, table and buffer types shared by the generator, its enumerations
// and the fixed sizes and timings of the output.
#pragma once

#include <array>
#include <cstdint>

// One sample of one channel; every value written lies in -32767..32767.
using audio_sample = std::int16_t;

constexpr int kSampleRate = 44100;          // frames per second
constexpr int kSineTableSize = 32768;       // entries per period
constexpr int kBufferSamples = 114660;      // 57330 stereo frames, 1.3 s

// One period of a sine at one channel's amplitude.
using TSineTable = std::array<audio_sample, kSineTableSize>;
using PSineTable = TSineTable*;

// Interleaved stereo: left at even indices, right at the odd index after it.
using TBuffer = std::array<audio_sample, kBufferSamples>;
using PBuffer = TBuffer*;

static_assert(sizeof(TSineTable) == 65536);
static_assert(sizeof(TBuffer) == 229320);

// Members keep their order: code compares ordinals.
enum class ranges : std::int32_t { lf, mf, hf, wide };
enum class modes : std::int32_t { logarithmic, linear };
enum class speeds : std::int32_t { fast_stepped, fast_smooth, white, pink, slow, programmed, manual, no_sweep };
enum class out_levels : std::int32_t { phase_normal, phase_reverse, independent };
enum class directions : std::int32_t { up, down, holding };

// Ordinals 0..3 play one buffer in an endless loop; 4..7 stream 250 ms chunks.
constexpr bool IsLoopedSpeed(speeds s) { return static_cast<int>(s) < static_cast<int>(speeds::slow); }
constexpr bool IsStreamedSpeed(speeds s)
{
  const int o = static_cast<int>(s);
  return o >= static_cast<int>(speeds::slow) && o <= static_cast<int>(speeds::no_sweep);
}
