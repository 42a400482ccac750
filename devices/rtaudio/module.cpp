// The sound module's one exported symbol: its entry table.
#include "devices/rtaudio/backend.h"

namespace {

std::vector<OutputDevice> SystemOutputs(const std::string& system, bool* silent)
{
  return rtaudio_backend::SystemOutputs(system, silent);
}

// Filled by position: the entries must stay in the order of SoundModule's members.
const SoundModule kModule{
    kSoundModuleVersion,
    &rtaudio_backend::QuietSoundLibraries,
    &rtaudio_backend::PulseServerAnswers,
    &SystemOutputs,
    &rtaudio_backend::MakeStream,
};

}  // namespace

// C linkage keeps the name unmangled, so it can be looked up as written.
extern "C" __attribute__((visibility("default"))) const SoundModule* quorvox_sound_module()
{
  return &kModule;
}
