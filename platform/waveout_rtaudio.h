// The real wave-output device: RtAudio on the system's default output
// (PulseAudio where a server runs, else ALSA), 16-bit stereo at 44100 Hz,
// passed through bit for bit, behind the stream device's own thread.
#pragma once

#include <QString>

#include <vector>

#include "platform/waveout_stream.h"

struct OutputDevice {
  unsigned index;   // as RtAudio numbers it
  QString name;
  bool is_default;  // the system's default output
};

class RtAudioWaveOut final : public StreamWaveOut {
public:
  RtAudioWaveOut();

  // The outputs of the sound system found now (devices with no output left out).
  static std::vector<OutputDevice> OutputDevices();
  // What device 0 means from the next open: empty for the system default,
  // else an index as OutputDevices lists it or a name (exact, else the first
  // that contains it, ignoring case). An unknown one fails the open with
  // MMSYSERR_BADDEVICEID.
  void ChooseDevice(const QString& index_or_name);

  // Frames per callback, and callback buffers the sound server holds ahead
  // of the sink: 24 x 512 frames, about 279 ms. A generator needs no lower
  // latency (the window refills a 250 ms chunk at a time), and a buffer this
  // deep rides out a busy machine; a stop flushes it, so it never delays
  // silence. Small callbacks keep the server's lock, which a flush waits
  // for, held briefly.
  static constexpr unsigned kFramesPerCallback = 512;
  static constexpr unsigned kCallbackBuffers = 24;

private:
  QString chosen_;
};
