// The header of a Quorvox WAV file: the canonical 44 bytes of 16-bit stereo
// PCM at 44100 Hz. The command line keeps a render within its 32-bit sizes.
#pragma once

#include <array>
#include <cstdint>

inline std::array<unsigned char, 44> WavHeader(std::uint64_t frames)
{
  const auto put = [](unsigned char* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
      at[i] = static_cast<unsigned char>(value >> (8 * i));
  };
  const std::uint32_t data_bytes = static_cast<std::uint32_t>(frames * 4);
  std::array<unsigned char, 44> header = {'R', 'I', 'F', 'F', 0, 0,   0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't',
                                          ' ', 16,  0,   0,   0, 1,   0, 2, 0,   0,   0,   0,   0,   0,   0,
                                          0,   0,   4,   0,   16, 0, 'd', 'a', 't', 'a', 0,   0,   0,   0};
  put(&header[4], 36 + data_bytes);
  put(&header[24], 44100);
  put(&header[28], 44100 * 4);
  put(&header[40], data_bytes);
  return header;
}
