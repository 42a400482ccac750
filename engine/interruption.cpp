/*
 * Puts into one line what broke a run's sound, or returns an empty string. Causes are tried in a
 * fixed order and only the first found is told: a stall, a device failure, runs dry, then silences
 * heard. Stalls and silences are read from a StreamWaveOut alone, while the failure code and dry
 * count come from the caller and are told for any device.
 */
#include "engine/interruption.h"

#include <cstdio>

#include "devices/waveout_stream.h"
#include "engine/messages.h"

namespace {

// The system's wave output on Windows neither counts a late buffer nor
// tells the silences heard.
const StreamWaveOut* Counting(const WaveOut& device)
{
#ifdef _WIN32
  (void)device;
  return nullptr;
#else
  // Null for another kind of device, which callers take as having no counts.
  return dynamic_cast<const StreamWaveOut*>(&device);
#endif
}

std::string Seconds(std::int64_t frames, unsigned rate)
{
  char text[32];
  // The cast keeps the fraction: 66150 frames at 44100 give "1.5 s". The rate must not be 0.
  std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(frames) / rate);
  return text;
}

}  // namespace

std::uint64_t RunsDry(const WaveOut& device)
{
  const StreamWaveOut* stream = Counting(device);
  return stream ? stream->Underruns() : 0;
}

std::string Interruption(const WaveOut& device, MMRESULT failure, std::uint64_t runs_dry, unsigned rate)
{
  const StreamWaveOut* stream = Counting(device);
  // Frame 0 counts as a stall; only a negative value means none.
  if (stream && stream->StalledAt() >= 0)
    return "the sound was interrupted: the sound system stopped answering " + Seconds(stream->StalledAt(), rate) +
           " into the sound (nothing from it for " + std::to_string(StreamWaveOut::kStallMs / 1000) + " s)";
  if (failure)
    return "the sound was interrupted: the sound device stopped working (" + OneLine(ErrorText(failure)) + ")";
  if (runs_dry)
    return "the sound was interrupted: the sound system ran out of sound " + std::to_string(runs_dry) +
           (runs_dry == 1 ? " time" : " times") + " (the machine was too busy to keep up)";
  if (!stream)
    return {};
  const StreamWaveOut::Gaps gaps = stream->SilencesHeard();
  if (gaps.count == 0)
    return {};
  // A single gap omits the longest, which would repeat the total.
  return "the sound was interrupted: " + Seconds(gaps.frames, rate) + " of silence was played in it (" +
         std::to_string(gaps.count) + (gaps.count == 1 ? " gap" : " gaps") +
         (gaps.count == 1 ? "" : ", the longest " + Seconds(gaps.longest, rate)) +
         "), as the sound system or this program was held up";
}
