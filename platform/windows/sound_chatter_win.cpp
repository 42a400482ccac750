// The wave-output API prints nothing of its own: nothing to quieten.
#include "platform/sound_chatter.h"

void QuietSoundLibraries() {}
