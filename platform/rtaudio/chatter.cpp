/*
 * Gives ALSA and JACK message handlers that do nothing, and takes the buffer away from std::cerr.
 */
#include "platform/rtaudio/backend.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include <cstdarg>
#include <iostream>

namespace {

void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}
void QuietJack(const char*) {}

}  // namespace

namespace rtaudio_backend {

void QuietSoundLibraries()
{
  snd_lib_error_set_handler(&QuietAlsa);
  jack_set_error_function(&QuietJack);
  jack_set_info_function(&QuietJack);
  // Without a buffer the stream is in a bad state, so what is written to it is dropped.
  std::cerr.rdbuf(nullptr);
}

}  // namespace rtaudio_backend
