// Plays one measurement signal on a wave-output device from a thread of its
// own (at realtime priority where granted, with our own loop, no Qt): four
// blocks of 100 ms ahead of the sink, each made again as it comes back, in
// the rate, format and outputs the signal is made in, which reach the output
// exactly (OpenFormat): an output that cannot take them is refused, never
// converted. Stop fades out. Both views play through it: --play --signal
// and the Signals panel. Its reports come on its thread; the owner passes
// them on to its own.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "devices/stream_format.h"
#include "devices/wave.h"
#include "synth/signals/signal.h"

class Loop;
class WaveOut;
namespace signals {
class Rendering;
}

class SignalPlayer {
public:
  struct Opened {
    StreamFormat format;     // as it goes out
    std::string conversion;  // the device's, empty where none
    std::string priority;    // the sound thread's realtime priority, in one line
  };
  struct Ending {
    enum class How {
      played,       // played out, or stopped
      refused,      // the settings make no signal at the output's rate
      not_opened,   // the output did not open; `code` says why
      interrupted,  // the sound broke off
    };
    How how = How::played;
    std::string why;  // one line, but for an open refused other than for its format
    MMRESULT code = 0;
  };
  struct Reports {
    std::function<void(const Opened&)> started;  // the device took the first blocks
    std::function<void(const Ending&)> ended;
    // Each block as it is sent: the first output with the signal, as
    // floats of full scale. Must not wait.
    std::function<void(const float* samples, std::size_t frames)> sent;
  };
  // The output's own rate, 0 where it is not known; asked on the play's
  // thread, as it may wait for the sound system.
  using OwnRate = std::function<unsigned()>;

  SignalPlayer(WaveOut& device, Reports reports);
  ~SignalPlayer();  // stops at once, without the fade
  SignalPlayer(const SignalPlayer&) = delete;
  SignalPlayer& operator=(const SignalPlayer&) = delete;

  // Empty when the play begins (`ended` follows once it ends), else the one
  // line why it cannot. Not while playing. With `own_rate` the signal is
  // made at the output's rate where it tells one, and settings that make no
  // signal there end the play refused. Bit i of `invert`: output i plays
  // with its sign turned.
  std::string Start(const signals::Request& request, OwnRate own_rate = {}, unsigned invert = 0);
  // Fades out and ends.
  void Stop();
  bool Playing() const { return running_.load(); }

  // The refusal of a format the output cannot take as it is.
  static std::string FormatRefusal(const std::string& takes, const StreamFormat& format);

  struct Run;

private:
  void Post(std::function<void(Run&)> call);
  void Join();
  void Play(signals::Request request, std::unique_ptr<signals::Rendering> rendering, const OwnRate& own_rate,
            unsigned invert, const std::function<void()>& ready);

  WaveOut& device_;
  Reports reports_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::mutex lock_;  // guards loop_ and run_
  Loop* loop_ = nullptr;
  Run* run_ = nullptr;
};
