// The sound systems Quorvox plays through, as RtAudio speaks them (PulseAudio,
// which PipeWire also serves; JACK; ALSA), and their output devices. Not the
// stream itself: that is waveout_rtaudio's.
#pragma once

#include <string>
#include <vector>

struct OutputDevice {
  std::string system;   // "pulse", "jack" or "alsa"
  unsigned index = 0;   // as that system's back-end numbers it
  std::string name;
  bool system_default = false;  // that system's own default output
  bool is_default = false;      // where the window plays without a choice
  std::string key = {};         // what the system opens it by, where not its index (a PulseAudio sink's name)
  // What the output plays, where the system tells (0 where not): its rate
  // and channels, and how the window's 44100 Hz reaches it where it cannot
  // take that rate ("by libsoxr", "by the sound server"; empty where it can).
  unsigned rate = 0;
  unsigned channels = 0;
  std::string converts = {};
};

// "48000 Hz, 2 channels, 44100 Hz converted by libsoxr", as a listing says it.
std::string DescribeOutput(const OutputDevice& device);

// The systems, in the order a desktop prefers them: the server that serves
// the desktop (PulseAudio or PipeWire) first, JACK where only it runs, bare
// ALSA last.
const std::vector<std::string>& SoundSystems();

// Whether a PulseAudio server (or PipeWire's) answers now: a connection,
// not a listing. RtAudio keeps the last listing it got in a static and hands
// it out again once the server has gone, so its own count cannot tell, and
// an open on that stale list leaks.
bool PulseServerAnswers();

// The outputs of one system found now (none where it does not answer).
// Blocks as long as the system takes: call it off the UI thread.
std::vector<OutputDevice> SystemOutputs(const std::string& system);

// The outputs of every system, each asked on a thread of its own and given
// up after `bound_ms` (a frozen server answers never), with the desktop's
// default marked: the default of the first system that has any output.
// `given_up` gets the systems that did not answer in time.
constexpr int kListBoundMs = 3000;
std::vector<OutputDevice> ListOutputDevices(int bound_ms = kListBoundMs, std::vector<std::string>* given_up = nullptr);

// Marks the desktop's default among `devices` (clearing any other mark);
// the one marked, or null when there is no output at all.
const OutputDevice* MarkDesktopDefault(std::vector<OutputDevice>& devices);
