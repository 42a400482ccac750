// The wave-output device as the window sees it: the six operations on a
// device handle and the notifications that come back as posted events.
// Back-ends (a real sound device, a simulated one) live in their own files.
//
// What every back-end guarantees:
// - open returns 0 and a non-zero handle, then posts exactly one MM_WOM_OPEN;
//   or returns a multimedia code and posts nothing: WAVERR_BADFORMAT for any
//   format but 16-bit stereo PCM at 44100 Hz, MMSYSERR_BADDEVICEID for a
//   device other than 0, MMSYSERR_NODRIVER when there is no output at all,
//   MMSYSERR_ALLOCATED while busy (also while already open), MMSYSERR_ERROR
//   otherwise; a null target is MMSYSERR_INVALPARAM;
// - a header must be prepared to be written (else WAVERR_UNPREPARED) and
//   cannot be written again while queued (WAVERR_STILLPLAYING);
// - written headers play in write order without a gap; each played one comes
//   back with MM_WOM_DONE (WHDR_DONE set, WHDR_INQUEUE cleared);
// - a header with both loop flags and dwLoops 0xFFFFFFFF repeats until reset
//   (another count plays that many passes, 0 as 1; loops across several
//   headers are not supported);
// - reset stops at once and returns every queued header in queue order, each
//   with its own MM_WOM_DONE, after any done already pending;
// - close posts one MM_WOM_CLOSE; with headers still queued it answers
//   WAVERR_STILLPLAYING and stays open (reset first); a closed or zero
//   handle gives MMSYSERR_INVALHANDLE and posts nothing, for every call;
// - a device that fails while open posts one WOM_FAILED, plays nothing more
//   and refuses writes with MMSYSERR_NODRIVER; reset and close still work;
// - the device reads a buffer only between its write and its done.
// Notifications are posted to the target given at open, in the order they
// happened, and the target hands them to its own thread (see WaveOutTarget).
#pragma once

#include <cstdint>
#include <string>

#include "devices/stream_format.h"
#include "devices/wave.h"

// Ours, next to the platform's three: the device failed while open (server
// gone, device unplugged). `error` holds the code.
constexpr unsigned WOM_FAILED = 0x3BF;

struct WaveOutNote {
  unsigned message;  // MM_WOM_OPEN, MM_WOM_DONE, MM_WOM_CLOSE or WOM_FAILED
  HWAVEOUT device;
  WAVEHDR* header;   // MM_WOM_DONE only
  MMRESULT error;    // WOM_FAILED only
};

// Where a device's notifications go. A device may post from any of its
// threads, also from inside one of its calls; the target delivers every note
// later, on the thread it serves, in the order posted: never inside the post.
// It must outlive the device's open and the close that ends it.
class WaveOutTarget {
public:
  virtual void Post(const WaveOutNote& note) = 0;

protected:
  ~WaveOutTarget() = default;
};

class WaveOut {
public:
  virtual ~WaveOut() = default;
  virtual MMRESULT waveOutOpen(HWAVEOUT* phwo, unsigned deviceId, const WAVEFORMATEX* format,
                               WaveOutTarget* target) = 0;
  virtual MMRESULT waveOutPrepareHeader(HWAVEOUT, WAVEHDR*, unsigned size) = 0;
  virtual MMRESULT waveOutWrite(HWAVEOUT, WAVEHDR*, unsigned size) = 0;
  virtual MMRESULT waveOutReset(HWAVEOUT) = 0;
  virtual MMRESULT waveOutClose(HWAVEOUT) = 0;
  virtual MMRESULT waveOutUnprepareHeader(HWAVEOUT, WAVEHDR*, unsigned size) = 0;
  // Opens for `format` in place of the classic one; the headers then hold
  // whole frames of it. A device that plays only the classic format opens
  // for that one and refuses any other with WAVERR_BADFORMAT.
  virtual MMRESULT OpenFormat(HWAVEOUT* phwo, const StreamFormat& format, WaveOutTarget* target);
  // After an open refused for its format: what the output takes; empty
  // where it did not say.
  virtual std::string OutputTakes() const;
  // How the open stream is converted on its way to the output; empty where
  // it reaches the output as it is.
  virtual std::string Conversion() const { return {}; }
  // The thread that has been calling the device is about to end: whatever
  // the device keeps that belongs to that thread goes. The next call may
  // come from another thread.
  virtual void LeaveThread() {}
  // How far the sink has played the present run: the frame being heard now,
  // counted from the first frame written since the device last stood still;
  // -1 before that one. Any thread may ask. A device that cannot tell
  // answers kAllPlayed.
  virtual std::int64_t PlayedFrame() const { return kAllPlayed; }
  static constexpr std::int64_t kAllPlayed = INT64_MAX;
};

// The one format both back-ends play: PCM, 2 channels, 44100 Hz, 16 bits.
bool IsStereo16At44100(const WAVEFORMATEX& format);

// The checks every back-end makes of an open before it asks anything of the
// sound system: a place for the handle, device 0, our one format, a target,
// and no device open already (`already_open`).
MMRESULT CheckOpen(const HWAVEOUT* phwo, unsigned deviceId, const WAVEFORMATEX* format, const WaveOutTarget* target,
                   bool already_open);

// Header bookkeeping that every back-end does once the handle is valid:
// a whole header, not queued, gains or loses WHDR_PREPARED.
MMRESULT MarkPrepared(WAVEHDR* header, unsigned size);
MMRESULT MarkUnprepared(WAVEHDR* header, unsigned size);

// Loop count that never runs out.
constexpr std::uint32_t kEndlessLoops = 0xFFFFFFFF;

// Whether a header carries both loop flags, so it repeats on its own.
inline bool LoopsOnItself(const WAVEHDR& h)
{
  constexpr std::uint32_t both = WHDR_BEGINLOOP | WHDR_ENDLOOP;
  return (h.dwFlags & both) == both;
}
