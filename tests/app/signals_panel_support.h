// What the Signals panel's tests share: a sound file's samples as 16-bit
// integers, and the first frame that sounds.
#pragma once

#include <QString>

#include <sndfile.h>

#include <cstdint>
#include <vector>

namespace signalstest {

// Empty when the file cannot be read.
inline std::vector<std::int16_t> ReadShorts(const QString& path)
{
  SF_INFO info{};
  SNDFILE* f = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
  if (!f)
    return {};
  std::vector<std::int16_t> samples(static_cast<std::size_t>(info.frames * info.channels));
  sf_read_short(f, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(f);
  return samples;
}

// Of interleaved stereo.
inline std::size_t FirstSound(const std::vector<std::int16_t>& s)
{
  std::size_t i = 0;
  while (i < s.size() && s[i] == 0)
    ++i;
  return i / 2;
}

}  // namespace signalstest
