// The real wave-output device: RtAudio on one output of a sound system
// (PulseAudio or PipeWire, JACK, ALSA), 16-bit stereo at 44100 Hz, passed
// through bit for bit, behind the stream device's own thread.
#pragma once

#include <memory>

#include "platform/sound_systems.h"
#include "platform/waveout_stream.h"

class RtAudioWaveOut final : public StreamWaveOut {
public:
  RtAudioWaveOut();

  // From the next open, play on exactly this output (as listed), found again
  // by its name should its index have moved; one that has gone fails the
  // open with MMSYSERR_BADDEVICEID. Without a choice each open takes the
  // desktop's default output (see MarkDesktopDefault) as it is then.
  void ChooseDevice(const OutputDevice& device);

  // Frames per callback, and callback buffers the sound server holds ahead
  // of the sink: 24 x 512 frames, about 279 ms. A generator needs no lower
  // latency (the window refills a 250 ms chunk at a time), and a buffer this
  // deep rides out a busy machine; a stop flushes it, so it never delays
  // silence. Small callbacks keep the server's lock, which a flush waits
  // for, held briefly. (JACK plays in its server's periods whatever we ask.)
  static constexpr unsigned kFramesPerCallback = 512;
  static constexpr unsigned kCallbackBuffers = 24;

  // Which output the opens play on; the streams share it with the device.
  struct Target;

private:
  std::shared_ptr<Target> target_;
};
