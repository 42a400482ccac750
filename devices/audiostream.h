// One output stream of a sound system, in its client's format, as the
// stream device drives it: opened once, started and aborted any number of
// times, closed once. Every call may block inside the sound library for as
// long as the system takes (a frozen server holds its locks), so the device
// makes them only from a thread of its own, never from the UI thread.
#pragma once

#include <cstdint>
#include <string>

#include "devices/stream_format.h"
#include "devices/wave.h"

// What a stream calls back, from threads of the sound library's.
class StreamClient {
public:
  virtual ~StreamClient() = default;
  // What the stream carries, fixed from before its open.
  virtual const StreamFormat& Format() const = 0;
  // Fills `frames` interleaved frames of Format(). 0 goes on; 2 asks the
  // stream to abort itself (the output is dead).
  virtual int Render(void* out, unsigned frames) = 0;
  // From an open: the output cannot take an exact format, and takes this
  // instead ("48000 Hz, 32-bit float, 2 channels"); or the stream converts
  // on its way, and how.
  virtual void OutputTakes(const std::string& /*what*/) {}
  virtual void Converts(const std::string& /*how*/) {}
  // A hand-over to the sound system failed once (a warning, such as a
  // write refused by a server that has gone away).
  virtual void HandOverFailed() = 0;
  // The stream failed for good.
  virtual void StreamFailed(MMRESULT code) = 0;
  // Before a Render, from streams that know: how many frames the system
  // holds ahead of what that Render fills, so when its first frame is heard.
  virtual void HeardAfter(std::uint32_t /*frames*/) {}
};

class AudioStream {
public:
  virtual ~AudioStream() = default;  // closes whatever is still open
  // A multimedia code: 0, or why the system refused (WAVERR_BADFORMAT for a
  // format the output cannot take, told through OutputTakes).
  virtual MMRESULT Open(StreamClient& client) = 0;
  virtual MMRESULT Start() = 0;
  // Stops at once, dropping what the system has buffered.
  virtual void Abort() = 0;
  // Plays out what the system has buffered, then stops.
  virtual void Drain() = 0;
  virtual void Close() = 0;
  // Whether the system ended a started stream by itself and told no
  // callback (a JACK server shutting down). Asked every kLostPollMs.
  virtual bool Lost() { return false; }
  static constexpr int kLostPollMs = 100;
};
