// What every platform's WavFile shares: the samples as they come, and a
// stream's header and completion. Creating and naming a file is each
// platform's own (wavfile.cpp, windows/wavfile_win.cpp).
#include "wavfile/wavfile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "wavfile/wav_header.h"

bool WavFile::WriteHeader(std::uint64_t frames)
{
  const std::array<unsigned char, 44> header = WavHeader(frames);
  if (WriteBytes(header.data(), header.size()) != static_cast<std::int64_t>(header.size())) {
    Fail(std::strerror(system_error_));
    return false;
  }
  return true;
}

bool WavFile::WriteStreamHeader()
{
  // Held back until the first sample, so that a render refused at its start
  // writes nothing.
  header_written_ = true;
  return WriteHeader(declared_frames_);
}

bool WavFile::Write(const std::int16_t* samples, std::size_t frames)
{
  if (Failed() || fd_ < 0)
    return false;
  if (stream_ && !header_written_ && !WriteStreamHeader())
    return false;
  static_assert(std::endian::native == std::endian::little, "WAV samples are little-endian");
  const std::int64_t bytes = static_cast<std::int64_t>(frames * 4);
  if (WriteBytes(samples, bytes) != bytes) {
    Fail(std::strerror(system_error_));
    return false;
  }
  frames_ += frames;
  return true;
}

bool WavFile::Commit()
{
  if (Failed() || fd_ < 0)
    return false;
  if (!stream_)
    return FinishFile();
  if (!header_written_ && !WriteStreamHeader())
    return false;
  const std::int16_t silence[2 * 1024] = {};
  while (frames_ < declared_frames_)
    if (!Write(silence, static_cast<std::size_t>(std::min<std::uint64_t>(declared_frames_ - frames_, 1024))))
      return false;
  stream_ = false;
  fd_ = -1;
  return true;
}
