#include "devices/sound_systems.h"

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "devices/sound_module.h"

// Without the sound module there is no system to ask.
bool PulseServerAnswers()
{
  const SoundModule* module = LoadedSoundModule();
  return module && module->pulse_server_answers();
}

std::vector<OutputDevice> SystemOutputs(const std::string& system)
{
  const SoundModule* module = LoadedSoundModule();
  return module ? module->system_outputs(system, nullptr) : std::vector<OutputDevice>{};
}

std::vector<OutputDevice> ListOutputDevices(int bound_ms, std::vector<std::string>* given_up)
{
  // Each system on a thread of its own; one that hangs is left behind, with
  // everything it uses owned by its thread. One that is there but says at
  // once that it cannot answer (a frozen server whose socket takes no more
  // connections) is given up as well.
  struct Answer {
    std::vector<OutputDevice> outputs;
    bool silent = false;
  };
  std::vector<std::future<Answer>> asked;
  for (const std::string& system : SoundSystems()) {
    auto task = std::make_shared<std::packaged_task<Answer()>>([system] {
      Answer a;
      if (const SoundModule* module = LoadedSoundModule())
        a.outputs = module->system_outputs(system, &a.silent);
      return a;
    });
    asked.push_back(task->get_future());
    std::thread([task] { (*task)(); }).detach();
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(bound_ms);
  std::vector<OutputDevice> devices;
  for (std::size_t i = 0; i < asked.size(); ++i) {
    auto& answer = asked[i];
    Answer a;
    const bool in_time = answer.wait_until(deadline) == std::future_status::ready;
    if (in_time)
      a = answer.get();
    if (!in_time || a.silent) {
      if (given_up)
        given_up->push_back(SoundSystems()[i]);
      continue;
    }
    for (OutputDevice& d : a.outputs)
      devices.push_back(std::move(d));
  }
  MarkDesktopDefault(devices);
  return devices;
}
