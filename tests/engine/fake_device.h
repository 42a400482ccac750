// A generator driven with no window and no sound system: a wave-output
// device that keeps real state (open flag, queued headers, what it played),
// a view that records what it was told, and a host whose bounded wait
// delivers the device's queued notes. Notes are delivered only by the host
// or by Deliver(), never inside the device call that posts them.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/generator.h"

// Follows the contract in devices/waveout.h as far as the generator uses it.
class FakeWaveOut final : public WaveOut {
public:
  // at_once: a written header plays whole inside its write (an endless loop
  // plays one pass and stays queued); stepped: nothing plays until PlayNext.
  enum class Pace { at_once, stepped };
  explicit FakeWaveOut(Pace pace = Pace::at_once) : pace_(pace) {}

  MMRESULT waveOutOpen(HWAVEOUT* phwo, unsigned deviceId, const WAVEFORMATEX* format, WaveOutTarget* target) override
  {
    ++opens;
    const MMRESULT checked = CheckOpen(phwo, deviceId, format, target, handle_ != 0);
    if (checked != MMSYSERR_NOERROR)
      return checked;
    if (refuse_open != MMSYSERR_NOERROR)
      return refuse_open;
    handle_ = ++last_handle_;  // a new handle per open: late notes of an old one stay told apart
    *phwo = handle_;
    target_ = target;
    failed_ = false;
    Post(MM_WOM_OPEN);
    return MMSYSERR_NOERROR;
  }
  MMRESULT waveOutPrepareHeader(HWAVEOUT h, WAVEHDR* header, unsigned size) override
  {
    return Valid(h) ? MarkPrepared(header, size) : MMSYSERR_INVALHANDLE;
  }
  MMRESULT waveOutUnprepareHeader(HWAVEOUT h, WAVEHDR* header, unsigned size) override
  {
    return Valid(h) ? MarkUnprepared(header, size) : MMSYSERR_INVALHANDLE;
  }
  MMRESULT waveOutWrite(HWAVEOUT h, WAVEHDR* header, unsigned size) override
  {
    if (!Valid(h))
      return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(WAVEHDR))
      return MMSYSERR_INVALPARAM;
    if (failed_)
      return MMSYSERR_NODRIVER;
    if (!(header->dwFlags & WHDR_PREPARED))
      return WAVERR_UNPREPARED;
    if (header->dwFlags & WHDR_INQUEUE)
      return WAVERR_STILLPLAYING;
    header->dwFlags = (header->dwFlags | WHDR_INQUEUE) & ~WHDR_DONE;
    queue_.push_back(header);
    ++writes;
    if (pace_ == Pace::at_once)
      while (!queue_.empty() && !LoopsOnItself(*queue_.front()) && PlayNext()) {
      }
    if (pace_ == Pace::at_once && !queue_.empty() && !loop_pass_played_) {
      Append(*queue_.front());
      loop_pass_played_ = true;
    }
    return MMSYSERR_NOERROR;
  }
  MMRESULT waveOutReset(HWAVEOUT h) override
  {
    if (!Valid(h))
      return MMSYSERR_INVALHANDLE;
    ++resets;
    if (keeps_buffers)
      return MMSYSERR_NOERROR;  // a hung device: answers, and hands nothing back
    while (!queue_.empty())
      Return();
    return MMSYSERR_NOERROR;
  }
  MMRESULT waveOutClose(HWAVEOUT h) override
  {
    if (!Valid(h))
      return MMSYSERR_INVALHANDLE;
    if (!queue_.empty())
      return WAVERR_STILLPLAYING;
    Post(MM_WOM_CLOSE);
    handle_ = 0;
    return MMSYSERR_NOERROR;
  }

  // Plays the oldest queued header whole; false with none queued or failed.
  bool PlayNext()
  {
    if (queue_.empty() || failed_)
      return false;
    Append(*queue_.front());
    Return();
    return true;
  }
  // The sound system went away: one WOM_FAILED, nothing more plays.
  void Fail(MMRESULT code)
  {
    failed_ = true;
    Post(WOM_FAILED, nullptr, code);
  }
  // A hung device lets go: what it kept comes back, as a reset returns it.
  void LetGo()
  {
    keeps_buffers = false;
    while (!queue_.empty())
      Return();
  }

  bool IsOpen() const { return handle_ != 0; }
  std::size_t Queued() const { return queue_.size(); }
  std::size_t PlayedFrames() const { return played.size() / 2; }

  MMRESULT refuse_open = MMSYSERR_NOERROR;  // what an open answers, once its own checks pass
  bool keeps_buffers = false;               // reset hands nothing back, so close stays refused
  std::vector<audio_sample> played;         // interleaved, in play order
  int opens = 0;
  int writes = 0;
  int resets = 0;

private:
  bool Valid(HWAVEOUT h) const { return h != 0 && h == handle_; }
  void Post(unsigned message, WAVEHDR* header = nullptr, MMRESULT error = 0)
  {
    target_->Post(WaveOutNote{message, handle_, header, error});
  }
  void Append(const WAVEHDR& h)
  {
    const auto* samples = reinterpret_cast<const audio_sample*>(h.lpData);
    played.insert(played.end(), samples, samples + h.dwBufferLength / 2);
  }
  void Return()
  {
    WAVEHDR* h = queue_.front();
    queue_.pop_front();
    h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    loop_pass_played_ = false;
    Post(MM_WOM_DONE, h);
  }

  Pace pace_;
  HWAVEOUT handle_ = 0;
  HWAVEOUT last_handle_ = 0x100;
  WaveOutTarget* target_ = nullptr;
  std::deque<WAVEHDR*> queue_;
  bool failed_ = false;
  bool loop_pass_played_ = false;
};

// Everything the generator told its view, as one line per call, and the
// readings with their frames.
class RecordingView final : public GeneratorView {
public:
  struct Reading {
    long double f;
    std::int64_t from;
  };

  void ShowAllocationFailed(Block what) override { Log("allocation " + std::to_string(static_cast<int>(what))); }
  void ShowMemoryMissing() override { Log("memory missing"); }
  void ShowRefusal(const std::string& text) override { Log("refusal " + text); }
  void ShowOpenFailure(MMRESULT code) override { Log("open failure " + std::to_string(code)); }
  void ShowDeviceStopped(MMRESULT code) override { Log("device stopped " + std::to_string(code)); }
  void ShowRelockFailed(int header) override { Log("relock failed " + std::to_string(header)); }
  void ShowStarted(speeds speed, std::int32_t f_min) override
  {
    Log("started " + std::to_string(static_cast<int>(speed)) + " " + std::to_string(f_min));
  }
  void ShowOpened() override { Log("opened"); }
  void ShowFrequencyNow(long double f, std::int64_t from) override { frequencies.push_back({f, from}); }
  void ShowLastMarker(long double f, std::int64_t from) override { markers.push_back({f, from}); }
  void ShowNoMarkerYet() override { Log("no marker"); }
  void ShowClosed() override { Log("closed"); }
  void ShowManualFrequency(Side side, long double f) override
  {
    (side == Side::left ? left_frequencies : right_frequencies).push_back(f);
  }
  void ShowManualPosition(Side side, int position) override
  {
    Log(std::string(side == Side::left ? "left" : "right") + " position " + std::to_string(position));
  }
  void ShowChirpSum(double sum, std::int64_t from) override { chirp_sums.push_back({sum, from}); }

  void Clear() { *this = RecordingView(); }

  std::vector<std::string> calls;  // all but the readings, in order
  std::vector<Reading> frequencies;
  std::vector<Reading> markers;
  std::vector<Reading> chirp_sums;
  std::vector<long double> left_frequencies;
  std::vector<long double> right_frequencies;

private:
  void Log(std::string line) { calls.push_back(std::move(line)); }
};

// The generator's thread: notes queue here and are delivered one at a time,
// in order, to Generator::Notify.
class QueueHost final : public GeneratorHost, public WaveOutTarget {
public:
  void Post(const WaveOutNote& note) override { notes_.push_back(note); }

  // Delivers until `done` holds; false once nothing more is queued (no note
  // would come within any bound) or after `step_limit` notes.
  bool WaitFor(const std::function<bool()>& done, int ms) override
  {
    ++waits;
    last_wait_ms = ms;
    if (on_wait)
      on_wait();
    last_wait_met = true;
    for (int steps = 0; !done(); ++steps) {
      if (notes_.empty() || steps >= step_limit) {
        last_wait_met = false;
        break;
      }
      DeliverOne();
    }
    return last_wait_met;
  }

  // Delivers queued notes, and the notes they lead to, up to `limit`; the
  // count delivered.
  int Deliver(int limit = 100000)
  {
    int n = 0;
    while (n < limit && !notes_.empty()) {
      DeliverOne();
      ++n;
    }
    return n;
  }

  std::size_t Pending() const { return notes_.size(); }

  Generator* generator = nullptr;
  std::function<void()> on_wait;  // runs as a wait begins, before any delivery
  int step_limit = 100000;
  int waits = 0;
  int last_wait_ms = 0;
  bool last_wait_met = true;

private:
  void DeliverOne()
  {
    const WaveOutNote note = notes_.front();
    notes_.pop_front();
    generator->Notify(note);
  }

  std::deque<WaveOutNote> notes_;
};

// A created generator on the fake device, with its levels set so that both
// tables hold a tone.
struct EngineRig {
  explicit EngineRig(FakeWaveOut::Pace pace = FakeWaveOut::Pace::at_once) : device(pace)
  {
    host.generator = &generator;
    generator.SetTarget(&host);
    generator.CreateGenerator();
    generator.left_amplitude = 0.5L;
    generator.right_amplitude = 0.25L;
  }
  ~EngineRig()
  {
    generator.FinishClosing();
    generator.ReleaseGenerator();
  }

  // The settings a start reads: F1, F2 and the marker box, and the trackbars.
  void Settings(speeds speed, modes mode, std::string f1, std::string f2, bool markers = false,
                ManualControls controls = ManualControls())
  {
    generator.speed = speed;
    generator.log_lin = mode;
    generator.SetControls(controls, StartFields{std::move(f1), std::move(f2), markers});
  }

  GlobalMemory memory;
  FakeWaveOut device;
  RecordingView view;
  QueueHost host;
  Generator generator{memory, device, view, host};
};
