/*
 * Maps a sound system's name to RtAudio's API and lists that system's outputs; an unknown name
 * maps to UNSPECIFIED, which ends the listing empty before RtAudio is asked.
 */
#include "devices/rtaudio/backend.h"

#include <rtaudio/RtAudio.h>

#include <algorithm>

namespace rtaudio_backend {

RtAudio::Api ApiOf(const std::string& system)
{
  if (system == "pulse")
    return RtAudio::LINUX_PULSE;
  if (system == "jack")
    return RtAudio::UNIX_JACK;
  if (system == "alsa")
    return RtAudio::LINUX_ALSA;
  return RtAudio::UNSPECIFIED;
}

std::vector<OutputDevice> SystemOutputs(const std::string& system, bool* silent)
{
  // May be null; past this reset only PulseOutputs receives it.
  if (silent)
    *silent = false;
  std::vector<OutputDevice> list;
  const RtAudio::Api api = ApiOf(system);
  if (api == RtAudio::UNSPECIFIED)
    return list;
  if (api == RtAudio::LINUX_PULSE) {
    PulseOutputs(silent, &list);  // not RtAudio's listing: see pulse.cpp
    return list;
  }
  try {
    RtAudio rt(api);
    rt.showWarnings(false);
    const unsigned count = rt.getDeviceCount();
    for (unsigned i = 0; i < count; ++i) {
      const RtAudio::DeviceInfo info = rt.getDeviceInfo(i);
      // Inputs are skipped but still counted: with an input at 0 and an output at 1, the one entry
      // keeps index 1, which the stream's open passes to RtAudio.
      if (info.outputChannels > 0) {
        OutputDevice d{system, i, info.name, info.isDefaultOutput, false};
        const auto& rates = info.sampleRates;
        // Without a preferred rate the last listed one stands in, or 0 when none is listed.
        d.rate = info.preferredSampleRate ? info.preferredSampleRate : rates.empty() ? 0 : rates.back();
        d.channels = info.outputChannels;
        // As the stream's open decides (stream.cpp).
        if (!rates.empty() && std::find(rates.begin(), rates.end(), 44100u) == rates.end())
          d.converts = "by libsoxr";
        list.push_back(std::move(d));
      }
    }
  } catch (const RtAudioError&) {
    // A system that fails while listed has nothing to offer now.
  }
  // After an error this still holds the outputs read before it.
  return list;
}

}  // namespace rtaudio_backend
