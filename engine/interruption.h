// What broke a play's sound, as a play says it at its end: the sound system
// that stopped answering, the device that stopped working, the runs dry with
// sound still to come, the silences the sink heard in it. No Qt.
#pragma once

#include <cstdint>
#include <string>

#include "devices/waveout.h"

// The device's count of its runs dry so far; 0 for a device that keeps none.
// Taken once the last of the sound is written: running dry after it is the
// sound's end.
std::uint64_t RunsDry(const WaveOut& device);

// One line for what broke the sound, else empty. `failure`: the code a
// WOM_FAILED brought, 0 for none; `runs_dry` as RunsDry counted them;
// `rate`: the stream's, for its seconds.
std::string Interruption(const WaveOut& device, MMRESULT failure, std::uint64_t runs_dry, unsigned rate);
