// What a streamed run should sound like, computed apart from the generator:
// chunk by chunk from the tables and the oscillator, with both phases
// running on from 0 across the run and standing still through a silence.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "synth/sine.h"

constexpr std::int32_t kChunkFrames = 11025;  // 250 ms

// A chunk's frequency that stands for a silent marker chunk: the oscillator
// writes silence for it and leaves the phase alone.
constexpr long double kSilent = std::numeric_limits<long double>::quiet_NaN();

struct ChunkTone {
  long double left;
  long double right;
};

inline std::vector<audio_sample> ExpectedStream(const std::vector<ChunkTone>& chunks, long double left_amplitude,
                                                long double right_amplitude)
{
  auto left = std::make_unique<TSineTable>();
  auto right = std::make_unique<TSineTable>();
  BuildSineTable(left.get(), left_amplitude);
  BuildSineTable(right.get(), right_amplitude);
  auto buffer = std::make_unique<TBuffer>();
  std::int32_t left_phase = 0;
  std::int32_t right_phase = 0;
  std::vector<audio_sample> out;
  out.reserve(chunks.size() * 2 * kChunkFrames);
  for (const ChunkTone& c : chunks) {
    FillToneSamples(*left, *buffer, c.left, left_phase, 0, kChunkFrames);
    FillToneSamples(*right, *buffer, c.right, right_phase, 1, kChunkFrames);
    out.insert(out.end(), buffer->begin(), buffer->begin() + 2 * kChunkFrames);
  }
  return out;
}

// Equal streams, or where the first difference lies (a whole stream on
// failure would drown the report).
inline ::testing::AssertionResult SameSamples(const std::vector<audio_sample>& played,
                                              const std::vector<audio_sample>& expected)
{
  const std::size_t n = std::min(played.size(), expected.size());
  for (std::size_t i = 0; i < n; ++i)
    if (played[i] != expected[i])
      return ::testing::AssertionFailure()
             << "first difference at frame " << i / 2 << " (chunk " << i / 2 / kChunkFrames << ", "
             << (i % 2 ? "right" : "left") << "): played " << played[i] << ", expected " << expected[i];
  if (played.size() != expected.size())
    return ::testing::AssertionFailure() << "played " << played.size() / 2 << " frames, expected "
                                         << expected.size() / 2;
  return ::testing::AssertionSuccess();
}

// The chunks of a stream that are silent on both channels.
inline std::vector<int> SilentChunks(const std::vector<audio_sample>& played)
{
  std::vector<int> silent;
  const std::size_t chunk = 2 * kChunkFrames;
  for (std::size_t k = 0; (k + 1) * chunk <= played.size(); ++k) {
    bool all_zero = true;
    for (std::size_t i = k * chunk; i < (k + 1) * chunk && all_zero; ++i)
      all_zero = played[i] == 0;
    if (all_zero)
      silent.push_back(static_cast<int>(k));
  }
  return silent;
}
