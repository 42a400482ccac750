// A wave-output device without sound: it keeps real device state (open flag,
// queue, prepared headers), records every frame it plays and plays either at
// once or only when told to, so a 45 s sweep runs in milliseconds. It can
// refuse, hold on to buffers or vanish, and it counts the misuse that a real
// device would punish. Not thread-safe: everything runs on the target's thread.
#pragma once

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "devices/waveout.h"

class SimWaveOut final : public WaveOut {
public:
  // AtOnce: every written header that can play does so inside the write (an
  // endless loop plays one pass and is then held until reset).
  // Stepped: nothing plays until PlayNext or PlayFrames.
  enum class Pace { AtOnce, Stepped };

  struct Counts {
    int opens = 0;       // successful opens
    int closes = 0;      // successful closes
    int writes = 0;      // accepted writes
    int resets = 0;      // resets of an open device
    int violations = 0;  // misuse, one per occurrence; see ViolationLog
  };

  // One stretch of play: which header, where it starts in Played(), how long.
  struct Stretch {
    WAVEHDR* header;
    std::size_t first_frame;
    std::size_t frames;
  };

  explicit SimWaveOut(Pace pace = Pace::AtOnce) : pace_(pace) {}

  MMRESULT waveOutOpen(HWAVEOUT* phwo, unsigned deviceId, const WAVEFORMATEX* format, WaveOutTarget* target) override;
  MMRESULT waveOutPrepareHeader(HWAVEOUT h, WAVEHDR* header, unsigned size) override;
  MMRESULT waveOutWrite(HWAVEOUT h, WAVEHDR* header, unsigned size) override;
  MMRESULT waveOutReset(HWAVEOUT h) override;
  MMRESULT waveOutClose(HWAVEOUT h) override;
  MMRESULT waveOutUnprepareHeader(HWAVEOUT h, WAVEHDR* header, unsigned size) override;

  // Faults. A code of 0 lifts a refusal.
  void RefuseOpen(MMRESULT code) { refuse_open_ = code; }
  void RefuseWrites(MMRESULT code) { refuse_writes_ = code; }
  // Reset hands nothing back and close answers WAVERR_STILLPLAYING while the
  // device holds buffers: a driver that hangs. Turned off, the next reset
  // returns what is held.
  void KeepBuffers(bool keep) { keep_buffers_ = keep; }
  // The device goes away while open: one WOM_FAILED with `code`, nothing plays
  // any more, writes answer MMSYSERR_NODRIVER; reset and close still work.
  void Vanish(MMRESULT code = MMSYSERR_NODRIVER);

  // Plays the rest of the current pass of the oldest queued header (one pass
  // of a loop); false if nothing can play.
  bool PlayNext();
  // Plays up to `frames` frames through the queue, loops included; what the
  // queue cannot supply counts as underrun. Returns the frames played.
  std::size_t PlayFrames(std::size_t frames);

  // Everything played, interleaved stereo (left first), in play order.
  const std::vector<std::int16_t>& Played() const { return played_; }
  std::size_t PlayedFrames() const { return played_.size() / 2; }
  const std::vector<Stretch>& Stretches() const { return stretches_; }
  std::size_t UnderrunFrames() const { return underrun_frames_; }
  void ClearPlayed();

  bool IsOpen() const { return handle_ != 0; }
  HWAVEOUT Handle() const { return handle_; }
  bool Failed() const { return failed_; }
  int Queued() const { return static_cast<int>(queue_.size()); }
  const Counts& counts() const { return counts_; }
  const QStringList& ViolationLog() const { return violation_log_; }

private:
  struct Entry {
    WAVEHDR* header;
    WAVEHDR as_written;        // the record at write time
    std::vector<char> bytes;   // the buffer at write time
    std::size_t frame = 0;     // next frame of the current pass
    std::uint32_t passes = 1;  // passes still to play; kEndlessLoops for ever
    bool held_pass = false;    // AtOnce: the endless loop's pass is recorded
    bool changed = false;      // its change is counted already
  };

  bool Valid(HWAVEOUT h) const { return h != 0 && h == handle_; }
  bool CanPlay() const { return IsOpen() && !failed_ && !stuck_; }
  void Violation(const QString& what);
  void CheckUnchanged(Entry& e);
  std::size_t PlayFrom(Entry& e, std::size_t frames);  // within the current pass
  void Finish();                                     // front entry done
  void PlayWhatCan();                                // AtOnce after a write
  void Post(unsigned message, WAVEHDR* header = nullptr, MMRESULT error = 0);

  Pace pace_;
  MMRESULT refuse_open_ = 0;
  MMRESULT refuse_writes_ = 0;
  bool keep_buffers_ = false;

  HWAVEOUT handle_ = 0;
  HWAVEOUT last_handle_ = 0;
  WaveOutTarget* target_ = nullptr;
  bool failed_ = false;
  bool stuck_ = false;  // reset while keeping buffers: nothing plays any more
  std::deque<Entry> queue_;

  std::vector<std::int16_t> played_;
  std::vector<Stretch> stretches_;
  std::size_t underrun_frames_ = 0;
  Counts counts_;
  QStringList violation_log_;
};
