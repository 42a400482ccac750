// Inside the sound module: the back-end over RtAudio (JACK, ALSA) and over
// PulseAudio's own client library (PulseAudio, PipeWire) that the module's
// entry table hands out. Nothing here is seen by the program itself.
#pragma once

#include <pulse/context.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <rtaudio/RtAudio.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devices/sound_module.h"

namespace rtaudio_backend {

// Frames per callback, and callback buffers the sound server holds ahead
// of the sink: 24 x 512 frames, about 279 ms. A generator needs no lower
// latency (the window refills a 250 ms chunk at a time), and a buffer this
// deep rides out a busy machine; a stop flushes it, so it never delays
// silence. Small callbacks keep the server's lock, which a flush waits
// for, held briefly. (JACK plays in its server's periods whatever we ask.)
constexpr unsigned kFramesPerCallback = 512;
constexpr unsigned kCallbackBuffers = 24;

// RtAudio's API for one of SoundSystems(); UNSPECIFIED for another name.
RtAudio::Api ApiOf(const std::string& system);

// See PulseServerAnswers and SystemOutputs in devices/sound_systems.h.
// `silent`, where given, is set when the system is there but does not
// answer (a frozen server whose socket takes no more connections).
bool PulseServerAnswers();
std::vector<OutputDevice> SystemOutputs(const std::string& system, bool* silent = nullptr);

// PulseAudio without RtAudio (devices/rtaudio/pulse.cpp): whether the
// server answers, and with `outputs` its sinks, each listed (two described
// alike also by their names), opened by its name (`key`), the server's
// default marked as the system's.
bool PulseOutputs(bool* silent, std::vector<OutputDevice>* outputs);

// One playback stream on a PulseAudio server in the client's format,
// handed `render`'s frames a callback's worth at a time from the server's
// requests. On a chosen sink the server may not move it: when that sink
// goes, the stream fails (StreamFailed) rather than play elsewhere. Without
// one it plays on the server's default and follows it, as desktop programs
// do; an exact format only to a sink that takes it as it is, else it fails
// (WAVERR_BADFORMAT). Calls block while the server takes to answer.
class PulseOutput {
public:
  PulseOutput(StreamClient& client, std::function<int(void*, unsigned)> render);
  ~PulseOutput();
  PulseOutput(const PulseOutput&) = delete;
  PulseOutput& operator=(const PulseOutput&) = delete;

  // On `device` (by its key), or on the server's default for null.
  MMRESULT Open(const OutputDevice* device);
  MMRESULT Start();
  void Abort();  // drops what the server holds
  void Drain();  // plays it out
  void Close();

private:
  static void OnContextState(pa_context* context, void* user);
  static void OnStreamState(pa_stream* stream, void* user);
  static void OnWrite(pa_stream* stream, std::size_t bytes, void* user);
  static void OnDone(pa_stream* stream, int success, void* user);
  static void OnMoved(pa_stream* stream, void* user);
  MMRESULT OpenLocked(const OutputDevice* device);
  MMRESULT CheckSink(const pa_sample_spec& ours, const pa_channel_map& map);
  struct SinkState {
    pa_sample_spec sample_spec{};
    pa_channel_map map{};
    bool running = false;
  };
  bool SinkNow(const char* name, SinkState* sink);
  bool GraphTakesRate(const char* name, SinkState* sink);
  void Fail(MMRESULT code = MMSYSERR_NODRIVER);
  void Fill();
  bool Wait(pa_operation* op);
  std::uint32_t FramesAhead(std::size_t room);
  // Ends the stream's play with `end` (flush or drain), waiting for the server.
  void Stop(pa_operation* (*end)(pa_stream*, pa_stream_success_cb_t, void*));

  StreamClient& client_;
  std::function<int(void*, unsigned)> render_;
  const unsigned rate_;
  const std::size_t frame_bytes_;
  const unsigned block_frames_;  // one callback's worth
  std::vector<char> block_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  // Under the loop's lock.
  bool open_ = false;
  bool running_ = false;
  bool failed_ = false;
  // PipeWire's PulseAudio server (see FramesAhead), the graph's cycle in
  // bytes as its read index steps show it, and the last index seen.
  bool pipewire_ = false;
  std::int64_t cycle_bytes_ = 0;
  std::int64_t read_seen_ = 0;
};

// One output stream of the target's device (devices/waveout_rtaudio.h).
std::unique_ptr<AudioStream> MakeStream(std::shared_ptr<SoundTarget> target);

// The sound libraries' own notes (ALSA's "cannot find card", JACK's
// "cannot connect to server", PulseAudio's "Failed to load cookie file",
// RtAudio's asides) are for whoever debugs a sound system, not for a user.
// Silences ALSA's, JACK's and PulseAudio's error and info printing, and the
// C++ error stream the audio library writes its asides to; our own lines go
// to stderr through C stdio and are not touched.
void QuietSoundLibraries();

}  // namespace rtaudio_backend
