// What a stream carries: its rate, sample format and channels with their
// speakers. The classic generator's is 44100 Hz, 16-bit stereo, which a
// device converts to an output's rate where the output cannot take it; a
// format asked for exactly (a measurement signal) reaches the output as it
// is, or the open is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct StreamFormat {
  enum class Sample { kS16, kS24, kF32 };  // s24: three bytes a sample, little-endian; f32: IEEE floats
  unsigned rate = 44100;
  Sample sample = Sample::kS16;
  unsigned channels = 2;
  // Bit i set: channel i is speaker i of FL FR FC LFE BL BR SL SR, the
  // order the channels come in.
  unsigned speakers = 0x3;
  bool exact = false;  // no conversion on the way: the output takes it as it is, or refuses

  static constexpr unsigned kMaxChannels = 8;

  std::size_t SampleBytes() const { return sample == Sample::kS16 ? 2 : sample == Sample::kS24 ? 3 : 4; }
  std::size_t FrameBytes() const { return SampleBytes() * channels; }
  bool Valid() const { return channels >= 1 && channels <= kMaxChannels && rate >= 8000 && rate <= 768000; }
};

// "48000 Hz, 24-bit, 6 channels".
std::string Describe(const StreamFormat& format);
// "16-bit", "24-bit", "32-bit float".
std::string Describe(StreamFormat::Sample sample);
