// Windows has one sound system for Quorvox: the wave-output API, whose
// outputs Windows lists in its own order with the user's preferred one known.
#include "devices/sound_systems.h"

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "devices/windows/winmm_device.h"

const std::vector<std::string>& SoundSystems()
{
  static const std::vector<std::string> systems = {"winmm"};
  return systems;
}

bool PulseServerAnswers() { return false; }

std::vector<OutputDevice> SystemOutputs(const std::string& system)
{
  std::vector<OutputDevice> devices;
  if (system != "winmm")
    return devices;
  int preferred = -1;
  for (const winmm::Output& o : winmm::Outputs(&preferred))
    devices.push_back({system, o.id, o.name, static_cast<int>(o.id) == preferred, false});
  return devices;
}

const OutputDevice* MarkDesktopDefault(std::vector<OutputDevice>& devices)
{
  OutputDevice* chosen = nullptr;
  for (OutputDevice& d : devices)
    if (!chosen || (d.system_default && !chosen->system_default))
      chosen = &d;
  for (OutputDevice& d : devices)
    d.is_default = &d == chosen;
  return chosen;
}

std::vector<OutputDevice> ListOutputDevices(int bound_ms, std::vector<std::string>* given_up)
{
  // A driver that hangs is left behind on its thread.
  auto task = std::make_shared<std::packaged_task<std::vector<OutputDevice>()>>([] { return SystemOutputs("winmm"); });
  std::future<std::vector<OutputDevice>> asked = task->get_future();
  std::thread([task] { (*task)(); }).detach();
  std::vector<OutputDevice> devices;
  if (asked.wait_for(std::chrono::milliseconds(bound_ms)) == std::future_status::ready)
    devices = asked.get();
  else if (given_up)
    given_up->push_back("winmm");
  MarkDesktopDefault(devices);
  return devices;
}
