#include "devices/rtaudio/backend.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <jack/jack.h>

#include <cstdarg>
#include <iostream>

namespace {

void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}
void QuietJack(const char*) {}

// PulseAudio's client library logs to stderr ("Failed to load cookie file
// from cookie", for one, at each connection where the home directory cannot
// be read), at a level no setting hides. Its log target is set through
// functions of its private common library, found through the public one,
// which the module has already loaded; by name ("null"), as the target's
// numbering differs between builds. Without them the notes stay.
void QuietPulse()
{
  void* pulse = ::dlopen("libpulse.so.0", RTLD_NOW | RTLD_NOLOAD);
  if (!pulse)
    return;
  using Parse = void* (*)(const char*);
  using Set = void (*)(void*);
  using Free = void (*)(void*);
  const auto parse = reinterpret_cast<Parse>(::dlsym(pulse, "pa_log_parse_target"));
  const auto set = reinterpret_cast<Set>(::dlsym(pulse, "pa_log_set_target"));
  const auto free = reinterpret_cast<Free>(::dlsym(pulse, "pa_log_target_free"));
  if (parse && set) {
    if (void* target = parse("null")) {
      set(target);  // copies it
      if (free)
        free(target);
    }
  }
  ::dlclose(pulse);
}

}  // namespace

namespace rtaudio_backend {

void QuietSoundLibraries()
{
  snd_lib_error_set_handler(&QuietAlsa);
  jack_set_error_function(&QuietJack);
  jack_set_info_function(&QuietJack);
  QuietPulse();
  std::cerr.rdbuf(nullptr);
}

}  // namespace rtaudio_backend
