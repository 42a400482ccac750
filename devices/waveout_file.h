// The wave-output device of a render: it plays into a WAV file instead of a
// sound card, with no clock of its own. Nothing plays until its owner calls
// Play, which plays the oldest queued buffer on, at most to the end of its
// current pass, so that the owner can hand the notifications to the window
// between two buffers, as a card's time would. A frame limit stops it
// mid-buffer: the file then holds exactly that many frames. It reads each
// buffer while it plays it, as a card does. A file that cannot be written
// makes the device fail (WOM_FAILED). Everything runs on the target's thread.
#pragma once


#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>

#include "devices/waveout.h"

class WavFile;

class FileWaveOut final : public WaveOut {
public:
  static constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

  explicit FileWaveOut(WavFile& file, std::uint64_t frame_limit = kNoLimit) : file_(file), limit_(frame_limit) {}

  MMRESULT waveOutOpen(HWAVEOUT* phwo, unsigned deviceId, const WAVEFORMATEX* format, WaveOutTarget* target) override;
  MMRESULT waveOutPrepareHeader(HWAVEOUT h, WAVEHDR* header, unsigned size) override;
  MMRESULT waveOutWrite(HWAVEOUT h, WAVEHDR* header, unsigned size) override;
  MMRESULT waveOutReset(HWAVEOUT h) override;
  MMRESULT waveOutClose(HWAVEOUT h) override;
  MMRESULT waveOutUnprepareHeader(HWAVEOUT h, WAVEHDR* header, unsigned size) override;

  // Plays up to `frames` frames of the oldest queued buffer, stopping at the
  // end of its pass and at the limit; a finished buffer comes back with
  // MM_WOM_DONE. Returns the frames played: 0 when nothing is queued, the
  // limit is reached or the device has failed.
  std::size_t Play(std::size_t frames);

  std::uint64_t PlayedFrames() const { return played_; }
  bool AtLimit() const { return played_ >= limit_; }
  bool IsOpen() const { return handle_ != 0; }
  bool Failed() const { return failed_; }
  int Opens() const { return opens_; }
  int Queued() const { return static_cast<int>(queue_.size()); }

private:
  struct Entry {
    WAVEHDR* header;
    std::uint32_t frame = 0;   // next frame of the current pass
    std::uint32_t passes = 1;  // passes still to play; kEndlessLoops for ever
  };

  bool Valid(HWAVEOUT h) const { return h != 0 && h == handle_; }
  void Finish();  // the front buffer goes back
  void Post(unsigned message, WAVEHDR* header = nullptr, MMRESULT error = 0);

  WavFile& file_;
  std::uint64_t limit_;
  std::uint64_t played_ = 0;
  HWAVEOUT handle_ = 0;
  HWAVEOUT last_handle_ = 0;
  WaveOutTarget* target_ = nullptr;
  bool failed_ = false;
  int opens_ = 0;
  std::deque<Entry> queue_;
};
