/*
 * Asks the sound systems for their outputs in parallel and marks one device as the default.
 * ListOutputDevices gives each system a detached thread running SystemOutputs and collects the
 * answers until a common deadline. MarkDesktopDefault then chooses from the merged list, in the
 * order SoundSystems gives.
 */
#include "platform/sound_systems.h"

#include <pulse/context.h>
#include <pulse/mainloop.h>
#include <rtaudio/RtAudio.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace {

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

}  // namespace

bool PulseServerAnswers()
{
  pa_mainloop* loop = pa_mainloop_new();
  if (!loop)
    return false;
  pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "Quorvox");
  bool answers = false;
  if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
    for (;;) {
      const pa_context_state_t state = pa_context_get_state(context);
      if (state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state)) {
        answers = state == PA_CONTEXT_READY;
        break;
      }
      // Blocks until something happens on the connection, with no time limit of its own; the
      // deadline in ListOutputDevices bounds the caller's wait.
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

const std::vector<std::string>& SoundSystems()
{
  // The order is the order of preference for the default device.
  static const std::vector<std::string> systems{"pulse", "jack", "alsa"};
  return systems;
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
      if (info.outputChannels > 0)
        list.push_back({system, i, info.name, info.isDefaultOutput, false});
    }
  } catch (const RtAudioError&) {
    // A system that fails while listed has nothing to offer now.
  }
  return list;
}

const OutputDevice* MarkDesktopDefault(std::vector<OutputDevice>& devices)
{
  OutputDevice* chosen = nullptr;
  for (const std::string& system : SoundSystems()) {
    // The first device of a system is taken, then replaced once by the first that is the system's
    // own default: of A, B (default) and C, B wins. Later systems count only if this one has no
    // device.
    for (OutputDevice& d : devices)
      if (d.system == system && (!chosen || (d.system_default && !chosen->system_default)))
        chosen = &d;
    if (chosen)
      break;
  }
  // Clears the mark on all the others, so at most one device carries it. The pointer returned
  // leads into the caller's vector, and is null for an empty one.
  for (OutputDevice& d : devices)
    d.is_default = &d == chosen;
  return chosen;
}

std::vector<OutputDevice> ListOutputDevices(int bound_ms, std::vector<std::string>* given_up)
{
  // Each system on a thread of its own; one that hangs is left behind, with
  // everything it uses owned by its thread.
  std::vector<std::future<std::vector<OutputDevice>>> asked;
  for (const std::string& system : SoundSystems()) {
    // The thread shares ownership of the task, so it can outlast this function. A future from a
    // packaged task does not block when destroyed, so a hung system cannot hold up the return.
    auto task = std::make_shared<std::packaged_task<std::vector<OutputDevice>()>>(
        [system] { return SystemOutputs(system); });
    asked.push_back(task->get_future());
    std::thread([task] { (*task)(); }).detach();
  }
  // One deadline for all: if the first system uses up the whole bound, the others count only if
  // their answers are already there.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(bound_ms);
  std::vector<OutputDevice> devices;
  for (std::size_t i = 0; i < asked.size(); ++i) {
    auto& answer = asked[i];
    if (answer.wait_until(deadline) != std::future_status::ready) {
      if (given_up)
        given_up->push_back(SoundSystems()[i]);
      continue;
    }
    for (OutputDevice& d : answer.get())
      devices.push_back(std::move(d));
  }
  MarkDesktopDefault(devices);
  return devices;
}
