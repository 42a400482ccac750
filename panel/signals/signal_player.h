// Plays one measurement signal on a wave-output device from a thread of its
// own (with our own loop, no Qt): it makes the signal's blocks, hands them to
// the device, copies what it sends into a ScopeRing, and fades out on Stop.
// Its reports come on that thread; the owner passes them on to its own.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "panel/signals/scope_ring.h"
#include "synth/signals/signal.h"

class Loop;
class WaveOut;

class SignalPlayer {
public:
  struct Reports {
    std::function<void()> started;                   // the device took the first blocks
    std::function<void(const std::string&)> ended;  // empty: played out or stopped; else why it broke off
  };
  SignalPlayer(WaveOut& device, Reports reports);
  ~SignalPlayer();  // stops at once, without the fade
  SignalPlayer(const SignalPlayer&) = delete;
  SignalPlayer& operator=(const SignalPlayer&) = delete;

  // Empty when the play begins (`ended` follows once it ends), else the one
  // line why it cannot. Not while playing. Bit i of `invert`: output i plays
  // with its sign turned.
  std::string Start(const signals::Request& request, unsigned invert = 0);
  // Fades out and ends.
  void Stop();
  bool Playing() const { return running_.load(); }

  const ScopeRing& Scope() const { return scope_; }

private:
  struct Run;
  void Post(std::function<void(Run&)> call);
  void Join();

  WaveOut& device_;
  Reports reports_;
  ScopeRing scope_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::mutex lock_;   // guards loop_ and run_
  Loop* loop_ = nullptr;
  Run* run_ = nullptr;
};
