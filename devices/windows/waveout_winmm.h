// The real wave-output device on Windows: the system's own wave-output API
// on the user's preferred output (or one chosen), 16-bit stereo at 44100 Hz
// passed through as it is, behind the stream device's own thread.
#pragma once

#include <memory>

#include "devices/sound_systems.h"
#include "devices/waveout_stream.h"

class WinMMWaveOut final : public StreamWaveOut {
public:
  WinMMWaveOut();

  // From the next open, play on exactly this output (as listed), found again
  // by its name should its number have moved; one that has gone fails the
  // open with MMSYSERR_BADDEVICEID. Without a choice each open takes the
  // user's preferred output as it is then.
  void ChooseDevice(const OutputDevice& device);

  // 12 buffers of 1024 frames, about 279 ms ahead of the speaker, as on the
  // other systems: a generator needs no less, and a stop resets at once.
  static constexpr unsigned kFramesPerBuffer = 1024;
  static constexpr unsigned kBuffers = 12;

  struct Target;

private:
  std::shared_ptr<Target> target_;
};
