// Inside the sound module: the back-end over RtAudio that the module's entry
// table hands out. Nothing here is seen by the program itself.
#pragma once

#include <rtaudio/RtAudio.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/sound_module.h"

namespace rtaudio_backend {

// Frames per callback, and callback buffers the sound server holds ahead
// of the sink: 24 x 512 frames, about 279 ms. A generator needs no lower
// latency (the window refills a 250 ms chunk at a time), and a buffer this
// deep rides out a busy machine; a stop flushes it, so it never delays
// silence. Small callbacks keep the server's lock, which a flush waits
// for, held briefly. (JACK plays in its server's periods whatever we ask.)
constexpr unsigned kFramesPerCallback = 512;
constexpr unsigned kCallbackBuffers = 24;

// RtAudio's API for one of SoundSystems(); UNSPECIFIED for another name.
RtAudio::Api ApiOf(const std::string& system);

// See PulseServerAnswers and SystemOutputs in platform/sound_systems.h.
bool PulseServerAnswers();
std::vector<OutputDevice> SystemOutputs(const std::string& system);

// One output stream of the target's device (platform/waveout_rtaudio.h).
std::unique_ptr<AudioStream> MakeStream(std::shared_ptr<SoundTarget> target);

// The sound libraries' own notes (ALSA's "cannot find card", JACK's
// "cannot connect to server", RtAudio's asides) are for whoever debugs a
// sound system, not for a user. Silences ALSA's and JACK's error and info
// printing, and the C++ error stream the audio library writes its asides
// to; our own lines go to stderr through C stdio and are not touched.
void QuietSoundLibraries();

}  // namespace rtaudio_backend
