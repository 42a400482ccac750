// The real wave-output device: RtAudio on the system's default output
// (PulseAudio where a server runs, else ALSA), 16-bit stereo at 44100 Hz,
// passed through bit for bit. The audio callback only copies samples, counts
// and signals; the notifications are posted from the opening thread.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/waveout.h"

struct OutputDevice {
  unsigned index;   // as RtAudio numbers it
  QString name;
  bool is_default;  // the system's default output
};

class RtAudioWaveOut final : public WaveOut {
public:
  RtAudioWaveOut();
  ~RtAudioWaveOut() override;  // closes a device left open, posting nothing
  RtAudioWaveOut(const RtAudioWaveOut&) = delete;
  RtAudioWaveOut& operator=(const RtAudioWaveOut&) = delete;

  // The outputs of the sound system found now (devices with no output left out).
  static std::vector<OutputDevice> OutputDevices();
  // What device 0 means from the next open: empty for the system default,
  // else an index as OutputDevices lists it or a name (exact, else the first
  // that contains it, ignoring case). An unknown one fails the open with
  // MMSYSERR_BADDEVICEID.
  void ChooseDevice(const QString& index_or_name);

  MMRESULT waveOutOpen(HWAVEOUT* phwo, unsigned deviceId, const WAVEFORMATEX* format, QObject* target) override;
  MMRESULT waveOutPrepareHeader(HWAVEOUT h, WAVEHDR* header, unsigned size) override;
  MMRESULT waveOutWrite(HWAVEOUT h, WAVEHDR* header, unsigned size) override;
  MMRESULT waveOutReset(HWAVEOUT h) override;
  MMRESULT waveOutClose(HWAVEOUT h) override;
  MMRESULT waveOutUnprepareHeader(HWAVEOUT h, WAVEHDR* header, unsigned size) override;

  // For measuring, in steady-clock nanoseconds: when a write last started the
  // stream, and when the callback first handed samples over after that (0
  // until it has).
  std::int64_t StartedAtNs() const;
  std::int64_t FirstHandOverNs() const;
  // Callbacks since the open that found fewer frames queued than asked for
  // and filled the rest with silence.
  std::uint64_t Underruns() const;

  // Headers that can be queued at once; a write beyond answers MMSYSERR_NOMEM.
  static constexpr int kQueueCapacity = 64;
  // Frames per callback and callback buffers: about 35 ms through PulseAudio.
  static constexpr unsigned kFramesPerCallback = 512;
  static constexpr unsigned kCallbackBuffers = 4;

  struct Impl;

private:
  std::unique_ptr<Impl> d_;
};
