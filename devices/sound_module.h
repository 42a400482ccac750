// The real sound back-end (RtAudio over PulseAudio or PipeWire, JACK and
// ALSA) is a module of its own, loaded the first time an output is listed or
// opened. A render, --help or --version never maps the sound libraries, and
// a window pays for them on its device thread, not before it shows.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "devices/audiostream.h"
#include "devices/sound_systems.h"

// Which output a device's opens play on, shared with its streams.
struct SoundTarget {
  std::mutex m;
  std::optional<OutputDevice> chosen;  // the user's choice, pinned
  std::optional<OutputDevice> last;    // where the default was found last
};

// The module's entry points. The version keeps a module of another build out.
struct SoundModule {
  int version;
  void (*quiet)();
  bool (*pulse_server_answers)();
  // `silent`, where given: set when the system is there but does not answer.
  std::vector<OutputDevice> (*system_outputs)(const std::string& system, bool* silent);
  std::unique_ptr<AudioStream> (*make_stream)(std::shared_ptr<SoundTarget> target);
};
constexpr int kSoundModuleVersion = 3;
constexpr const char* kSoundModuleEntry = "quorvox_sound_module";
extern "C" const SoundModule* quorvox_sound_module();

// The module, loaded on the first call from any thread; null when it cannot
// be, the reason said once on stderr.
const SoundModule* LoadedSoundModule();

// Whether the sound back-end can be used: on Linux, whether the module loads
// (the reason said once on stderr when not); on Windows, always.
bool SoundBackEndLoads();

// Where a program outside the installed layout (a test, a benchmark) finds
// the module of its build. Call before the first use.
void UseSoundModuleAt(const std::string& path);

// Whether the sound libraries' own notes stay off the terminal once loaded
// (see devices/rtaudio/chatter.cpp). Call before the first use.
void KeepSoundLibrariesQuiet(bool quiet);

// A stream on the module's back-end, which its first open loads; without
// the module it opens with MMSYSERR_NODRIVER.
std::unique_ptr<AudioStream> MakeSoundStream(std::shared_ptr<SoundTarget> target);
