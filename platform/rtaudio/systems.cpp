/*
 * Turns system names into RtAudio APIs and lists the outputs of one system. For PulseAudio a
 * server must first answer a trial connection; only then is an RtAudio object made to go through
 * the devices.
 */
#include "platform/rtaudio/backend.h"

#include <pulse/context.h>
#include <pulse/mainloop.h>
#include <rtaudio/RtAudio.h>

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

bool PulseServerAnswers()
{
  pa_mainloop* loop = pa_mainloop_new();
  if (!loop)
    return false;
  pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "Quorvox");
  bool answers = false;
  // The flag keeps the question from starting a server that is not running.
  if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
    for (;;) {
      const pa_context_state_t state = pa_context_get_state(context);
      // Ends on a ready connection or on one that failed or was terminated; the states in between
      // go round again.
      if (state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state)) {
        answers = state == PA_CONTEXT_READY;
        break;
      }
      if (pa_mainloop_iterate(loop, 1, nullptr) < 0)
        break;
    }
    pa_context_disconnect(context);
  }
  if (context)
    pa_context_unref(context);
  pa_mainloop_free(loop);
  return answers;
}

std::vector<OutputDevice> SystemOutputs(const std::string& system)
{
  std::vector<OutputDevice> list;
  const RtAudio::Api api = ApiOf(system);
  if (api == RtAudio::UNSPECIFIED || (api == RtAudio::LINUX_PULSE && !PulseServerAnswers()))
    return list;
  try {
    RtAudio rt(api);
    rt.showWarnings(false);
    const unsigned count = rt.getDeviceCount();
    for (unsigned i = 0; i < count; ++i) {
      const RtAudio::DeviceInfo info = rt.getDeviceInfo(i);
      // Devices that only record are skipped, but the entry keeps RtAudio's own index: an input at
      // 0 and an output at 1 give one entry with index 1.
      if (info.outputChannels > 0)
        list.push_back({system, i, info.name, info.isDefaultOutput, false});
    }
  } catch (const RtAudioError&) {
    // A system that fails while listed has nothing to offer now.
  }
  return list;
}

}  // namespace rtaudio_backend
