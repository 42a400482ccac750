// The sound systems' order and the desktop's default, shared by the program
// and the sound module.
#include "devices/sound_systems.h"

const std::vector<std::string>& SoundSystems()
{
  static const std::vector<std::string> systems{"pulse", "jack", "alsa"};
  return systems;
}

const OutputDevice* MarkDesktopDefault(std::vector<OutputDevice>& devices)
{
  OutputDevice* chosen = nullptr;
  for (const std::string& system : SoundSystems()) {
    for (OutputDevice& d : devices)
      if (d.system == system && (!chosen || (d.system_default && !chosen->system_default)))
        chosen = &d;
    if (chosen)
      break;
  }
  for (OutputDevice& d : devices)
    d.is_default = &d == chosen;
  return chosen;
}
