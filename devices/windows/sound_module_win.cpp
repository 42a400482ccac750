// Windows plays through its own wave-output API, linked in: there is no
// sound module to load, and nothing prints notes of its own to quieten.
#include "devices/sound_module.h"

void KeepSoundLibrariesQuiet(bool) {}

bool SoundBackEndLoads() { return true; }
