// The wave-output device over a sound system's stream (AudioStream): headers
// queue here and the stream's audio thread copies them out bit for bit.
//
// Every call that can block inside the sound library runs on a thread of the
// device's own, one per open, so the UI thread never waits on a sound server
// for longer than a fixed bound:
// - open waits at most kOpenBoundMs for the system, then answers
//   MMSYSERR_NOTENABLED and leaves the late stream to close itself;
// - reset silences the callback at once and hands every header back at
//   once; the stream's abort (which flushes the server) follows on the
//   device thread;
// - close answers at once; MM_WOM_CLOSE follows once the stream has closed,
//   and never if the system hangs for good (the window's stop bound then
//   gives the device up). A new open does not wait for an old close.
// A header counts as played once the callback has handed it to the system,
// which holds some 100s of ms more before the sink: a reset or close after
// the last header came back lets that play out (the end of a sweep), while
// a reset that cuts into queued headers drops it (a stop).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devices/audiostream.h"
#include "devices/event_loop.h"
#include "devices/stream_format.h"
#include "devices/waveout.h"

class StreamWaveOut : public WaveOut {
public:
  using StreamMaker = std::function<std::unique_ptr<AudioStream>()>;
  explicit StreamWaveOut(StreamMaker make_stream);
  // Closes a device left open, posting nothing; waits at most kExitBoundMs
  // for streams still closing, then leaves them to their threads.
  ~StreamWaveOut() override;
  StreamWaveOut(const StreamWaveOut&) = delete;
  StreamWaveOut& operator=(const StreamWaveOut&) = delete;

  MMRESULT waveOutOpen(HWAVEOUT* phwo, unsigned deviceId, const WAVEFORMATEX* format, WaveOutTarget* target) override;
  // Opens for `format` in place of the classic one (see StreamFormat); the
  // headers then hold whole frames of it. An exact format the output cannot
  // take is WAVERR_BADFORMAT, and OutputTakes() says what it takes.
  MMRESULT OpenFormat(HWAVEOUT* phwo, const StreamFormat& format, WaveOutTarget* target) override;
  // After a refused open: what the output takes; empty where it did not say.
  std::string OutputTakes() const override;
  // Of the open stream: how it is converted on its way to the output
  // ("libsoxr, very high quality, 44100 Hz to 48000 Hz"); empty where it
  // reaches the output as it is.
  std::string Conversion() const override;
  MMRESULT waveOutPrepareHeader(HWAVEOUT h, WAVEHDR* header, unsigned size) override;
  MMRESULT waveOutWrite(HWAVEOUT h, WAVEHDR* header, unsigned size) override;
  MMRESULT waveOutReset(HWAVEOUT h) override;
  MMRESULT waveOutClose(HWAVEOUT h) override;
  MMRESULT waveOutUnprepareHeader(HWAVEOUT h, WAVEHDR* header, unsigned size) override;
  void LeaveThread() override;
  std::int64_t PlayedFrame() const override;

  // For measuring, in steady-clock nanoseconds: when a write last started the
  // stream, and when the callback first handed samples over after that (0
  // until it has).
  std::int64_t StartedAtNs() const;
  std::int64_t FirstHandOverNs() const;
  // From now on a run hands at most `frames` frames to the system, then
  // silence: a run cut short to the frame. -1 for no limit.
  void SetFrameLimit(std::int64_t frames);
  // Callbacks since the open that found fewer frames queued than asked for
  // (within the limit) and filled the rest with silence.
  std::uint64_t Underruns() const;
  // Silences the sink heard in the run since the open, each longer than
  // kGapFrames: how many, their frames in all and the longest.
  struct Gaps {
    std::uint32_t count = 0;
    std::int64_t frames = 0;
    std::int64_t longest = 0;
  };
  Gaps SilencesHeard() const;
  // The frame heard when the system stopped asking for sound for
  // kStallMs with the run playing (a frozen server), else -1. The device
  // then fails as a dead one does.
  std::int64_t StalledAt() const;
  // Hand-overs to the sound system that failed since the open (each is
  // followed by one callback of silence while the queue holds).
  unsigned HandOverErrors() const;
  // Streams whose close has not finished yet (a hung sound system).
  int StillClosing() const;

  // Headers that can be queued at once; a write beyond answers MMSYSERR_NOMEM.
  static constexpr int kQueueCapacity = 64;
  static constexpr int kOpenBoundMs = 2000;
  static constexpr int kExitBoundMs = 1000;
  // The systems' figures for when a frame is heard wander by up to a cycle
  // of their own (PipeWire's graph: 1024 or 2048 frames); a silence longer
  // than this is a gap.
  static constexpr std::int64_t kGapFrames = 4410;
  // Longer than any system waits between two requests for sound (PulseAudio
  // and PipeWire ask for this stream's 279 ms in parts; JACK every period).
  static constexpr int kStallMs = 2000;

  struct Session;
  struct Link;
  struct Clock;

private:
  MMRESULT OpenWith(HWAVEOUT* phwo, const StreamFormat& format, WaveOutTarget* target);
  void Service();  // on the wake-up: hand back, tell a failure, reap closed
  void DrainFinished(Link& link);
  void Reap();
  void Retire(std::unique_ptr<Link> link, bool tell_close);
  void Halt(Session& s);
  void GiveBack(Link& link, WAVEHDR* header);
  void Post(const Link& link, unsigned message, WAVEHDR* header = nullptr, MMRESULT error = 0);
  bool Valid(HWAVEOUT h) const;
  const Session* Latest() const;  // the open device's session, else the last one closed

  StreamMaker make_stream_;
  std::shared_ptr<Clock> clock_;  // where the running session says what is heard when
  struct Wake;
  std::shared_ptr<Wake> wake_;
  std::unique_ptr<EventLoop::Watch> notifier_;  // hears the wake-up
  std::unique_ptr<Link> open_;
  std::vector<std::unique_ptr<Link>> closing_;
  HWAVEOUT last_handle_ = 0;
  std::int64_t started_ns_ = 0;
  std::int64_t limit_ = -1;
  std::string takes_;
};
