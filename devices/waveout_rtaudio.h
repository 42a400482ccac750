// The real wave-output device: one output of a sound system (PulseAudio or
// PipeWire through PulseAudio's own client library, JACK and ALSA through
// RtAudio), 16-bit stereo at 44100 Hz, passed through bit for bit, behind
// the stream device's own thread. The streams
// come from the sound module (devices/sound_module.h), loaded by the first
// open.
#pragma once

#include <memory>

#include "devices/sound_module.h"
#include "devices/waveout_stream.h"

class RtAudioWaveOut final : public StreamWaveOut {
public:
  RtAudioWaveOut();

  // From the next open, play on exactly this output (as listed), found again
  // by its name should its index have moved; one that has gone fails the
  // open with MMSYSERR_BADDEVICEID. One that goes while it plays fails the
  // stream (WOM_FAILED): the sound never moves to another output. Without a
  // choice each open takes the desktop's default output (see
  // MarkDesktopDefault) as it is then; on a PulseAudio server, the server's
  // default, which the stream follows should it go.
  void ChooseDevice(const OutputDevice& device);

private:
  std::shared_ptr<SoundTarget> target_;
};
