/*
 * Queues written headers and, on each Play, copies samples from the front one to the WAV file. A
 * header whose passes are used up goes back through Finish, which reset also uses to empty the
 * queue. Close needs that queue empty, and a failed file write stops play until the device is
 * closed.
 */
#include "devices/waveout_file.h"

#include <algorithm>

#include "wavfile/wavfile.h"

MMRESULT FileWaveOut::waveOutOpen(HWAVEOUT* phwo, unsigned deviceId, const WAVEFORMATEX* format,
                                   WaveOutTarget* target)
{
  if (const MMRESULT refused = CheckOpen(phwo, deviceId, format, target, IsOpen()))
    return refused;
  handle_ = ++last_handle_;
  target_ = target;
  // A file that failed earlier still lets the open succeed; WOM_FAILED then follows MM_WOM_OPEN.
  failed_ = file_.Failed();
  *phwo = handle_;
  ++opens_;
  Post(MM_WOM_OPEN);
  if (failed_)
    Post(WOM_FAILED, nullptr, MMSYSERR_ERROR);
  return MMSYSERR_NOERROR;
}

MMRESULT FileWaveOut::waveOutPrepareHeader(HWAVEOUT h, WAVEHDR* header, unsigned size)
{
  if (!Valid(h))
    return MMSYSERR_INVALHANDLE;
  return MarkPrepared(header, size);
}

MMRESULT FileWaveOut::waveOutWrite(HWAVEOUT h, WAVEHDR* header, unsigned size)
{
  if (!Valid(h))
    return MMSYSERR_INVALHANDLE;
  if (!header || size < sizeof(WAVEHDR) || (!header->lpData && header->dwBufferLength))
    return MMSYSERR_INVALPARAM;
  if (std::any_of(queue_.begin(), queue_.end(), [&](const Entry& e) { return e.header == header; }))
    return WAVERR_STILLPLAYING;
  if (!(header->dwFlags & WHDR_PREPARED))
    return WAVERR_UNPREPARED;
  if (failed_)
    return MMSYSERR_NODRIVER;
  Entry e{header};
  // A count of 0 must become 1: Play decrements before it tests, and 0 would wrap to 0xFFFFFFFF,
  // the endless count.
  if (LoopsOnItself(*header))
    e.passes = std::max<std::uint32_t>(header->dwLoops, 1);
  header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
  queue_.push_back(e);
  return MMSYSERR_NOERROR;
}

MMRESULT FileWaveOut::waveOutReset(HWAVEOUT h)
{
  if (!Valid(h))
    return MMSYSERR_INVALHANDLE;
  while (!queue_.empty())
    Finish();
  return MMSYSERR_NOERROR;
}

MMRESULT FileWaveOut::waveOutClose(HWAVEOUT h)
{
  if (!Valid(h))
    return MMSYSERR_INVALHANDLE;
  if (!queue_.empty())
    return WAVERR_STILLPLAYING;
  // Cleared before the post, which then names the device by last_handle_; target_ has to last
  // until after it.
  handle_ = 0;
  Post(MM_WOM_CLOSE);
  target_ = nullptr;
  failed_ = false;
  return MMSYSERR_NOERROR;
}

MMRESULT FileWaveOut::waveOutUnprepareHeader(HWAVEOUT h, WAVEHDR* header, unsigned size)
{
  if (!Valid(h))
    return MMSYSERR_INVALHANDLE;
  return MarkUnprepared(header, size);
}

std::size_t FileWaveOut::Play(std::size_t frames)
{
  if (!IsOpen() || failed_ || queue_.empty() || AtLimit())
    return 0;
  Entry& e = queue_.front();
  const std::uint32_t length = e.header->dwBufferLength / 4;
  // With 1000 frames asked, 300 left in the pass and 200 left to the limit, n is 200 and the
  // buffer stays in front.
  const std::uint64_t n = std::min<std::uint64_t>({frames, length - e.frame, limit_ - played_});
  if (n > 0) {
    const auto* samples = reinterpret_cast<const std::int16_t*>(e.header->lpData) + 2 * std::size_t{e.frame};
    if (!file_.Write(samples, n)) {
      failed_ = true;
      Post(WOM_FAILED, nullptr, MMSYSERR_ERROR);
      return 0;
    }
    e.frame += static_cast<std::uint32_t>(n);
    played_ += n;
  }
  // A buffer under 4 bytes has length 0 and ends its pass here, so Play can return 0 and still
  // have handed a buffer back.
  if (e.frame == length) {
    e.frame = 0;
    if (e.passes != kEndlessLoops && --e.passes == 0)
      Finish();
  }
  return n;
}

void FileWaveOut::Finish()
{
  WAVEHDR* header = queue_.front().header;
  queue_.pop_front();
  header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
  Post(MM_WOM_DONE, header);
}

void FileWaveOut::Post(unsigned message, WAVEHDR* header, MMRESULT error)
{
  if (target_)
    target_->Post({message, handle_ ? handle_ : last_handle_, header, error});
}
