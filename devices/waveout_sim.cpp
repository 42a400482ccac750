/*
 * Stands in for a sound card: a write queues a snapshot of header and bytes, and playing appends
 * the buffer's live samples to played_ until the passes run out and Finish posts MM_WOM_DONE. At
 * the AtOnce pace the write itself drives this through PlayWhatCan; at the Stepped pace the owner
 * calls PlayNext or PlayFrames. All three go through PlayFrom, which compares the buffer with its
 * snapshot and logs a change as a violation. Close succeeds only once the queue is empty.
 */
#include "devices/waveout_sim.h"

#include <algorithm>
#include <cstring>

MMRESULT SimWaveOut::waveOutOpen(HWAVEOUT* phwo, unsigned deviceId, const WAVEFORMATEX* format,
                                  WaveOutTarget* target)
{
  if (!phwo || !format || !target)
    return MMSYSERR_INVALPARAM;
  // Comes before the device, format and busy checks, so a set refusal hides what those would
  // answer.
  if (refuse_open_)
    return refuse_open_;
  if (deviceId != 0)
    return MMSYSERR_BADDEVICEID;
  if (!IsStereo16At44100(*format))
    return WAVERR_BADFORMAT;
  // One voice, like a plain card: a second open waits for the first close.
  if (IsOpen())
    return MMSYSERR_ALLOCATED;
  handle_ = ++last_handle_;
  target_ = target;
  failed_ = false;
  stuck_ = false;
  *phwo = handle_;
  ++counts_.opens;
  Post(MM_WOM_OPEN);
  return MMSYSERR_NOERROR;
}

MMRESULT SimWaveOut::waveOutPrepareHeader(HWAVEOUT h, WAVEHDR* header, unsigned size)
{
  if (!Valid(h)) {
    Violation(QStringLiteral("prepare on a closed handle"));
    return MMSYSERR_INVALHANDLE;
  }
  if (!header || size < sizeof(WAVEHDR)) {
    Violation(QStringLiteral("prepare without a whole header"));
    return MMSYSERR_INVALPARAM;
  }
  if (header->dwFlags & WHDR_INQUEUE)
    return WAVERR_STILLPLAYING;
  header->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT SimWaveOut::waveOutWrite(HWAVEOUT h, WAVEHDR* header, unsigned size)
{
  if (!Valid(h)) {
    Violation(QStringLiteral("write on a closed handle"));
    return MMSYSERR_INVALHANDLE;
  }
  if (!header || size < sizeof(WAVEHDR) || (!header->lpData && header->dwBufferLength)) {
    Violation(QStringLiteral("write without a whole header"));
    return MMSYSERR_INVALPARAM;
  }
  // Our own queue, not the header's flags, tells: the window may have wiped
  // the flags of a header the device still holds.
  if (std::any_of(queue_.begin(), queue_.end(), [&](const Entry& e) { return e.header == header; })) {
    Violation(QStringLiteral("header written twice while queued"));
    return WAVERR_STILLPLAYING;
  }
  if (!(header->dwFlags & WHDR_PREPARED))
    return WAVERR_UNPREPARED;
  if (refuse_writes_)
    return refuse_writes_;
  if (failed_)
    return MMSYSERR_NODRIVER;

  Entry e;
  e.header = header;
  // Copied before WHDR_INQUEUE is set below, so the snapshot lacks that flag; CheckUnchanged looks
  // for it in the live header only.
  e.as_written = *header;
  e.bytes.assign(header->lpData, header->lpData + header->dwBufferLength);
  if (LoopsOnItself(*header))
    e.passes = std::max<std::uint32_t>(header->dwLoops, 1);
  header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
  queue_.push_back(std::move(e));
  ++counts_.writes;
  if (pace_ == Pace::AtOnce)
    PlayWhatCan();
  return MMSYSERR_NOERROR;
}

MMRESULT SimWaveOut::waveOutReset(HWAVEOUT h)
{
  if (!Valid(h))
    return MMSYSERR_INVALHANDLE;
  ++counts_.resets;
  // The queue stays as it is and no done is posted. With nothing queued stuck_ is false, so later
  // writes still play.
  if (keep_buffers_) {
    stuck_ = !queue_.empty();
    return MMSYSERR_NOERROR;
  }
  stuck_ = false;
  while (!queue_.empty())
    Finish();
  return MMSYSERR_NOERROR;
}

MMRESULT SimWaveOut::waveOutClose(HWAVEOUT h)
{
  if (!Valid(h))
    return MMSYSERR_INVALHANDLE;
  if (!queue_.empty()) {
    // While buffers are kept the caller has no way to empty the queue, so its close is not counted
    // as misuse.
    if (!keep_buffers_)
      Violation(QStringLiteral("close with headers still queued"));
    return WAVERR_STILLPLAYING;
  }
  handle_ = 0;
  ++counts_.closes;
  Post(MM_WOM_CLOSE);
  target_ = nullptr;
  failed_ = false;
  return MMSYSERR_NOERROR;
}

MMRESULT SimWaveOut::waveOutUnprepareHeader(HWAVEOUT h, WAVEHDR* header, unsigned size)
{
  // After the close is where the window unprepares: harmless, not misuse.
  if (!Valid(h))
    return MMSYSERR_INVALHANDLE;
  if (!header || size < sizeof(WAVEHDR)) {
    Violation(QStringLiteral("unprepare without a whole header"));
    return MMSYSERR_INVALPARAM;
  }
  if (header->dwFlags & WHDR_INQUEUE)
    return WAVERR_STILLPLAYING;
  header->dwFlags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

void SimWaveOut::Vanish(MMRESULT code)
{
  if (!IsOpen() || failed_)
    return;
  // Queued headers stay queued; a reset is what hands them back.
  failed_ = true;
  Post(WOM_FAILED, nullptr, code);
}

bool SimWaveOut::PlayNext()
{
  if (!CanPlay() || queue_.empty())
    return false;
  Entry& e = queue_.front();
  const std::size_t length = e.as_written.dwBufferLength / 4;
  PlayFrom(e, length - e.frame);
  return true;
}

std::size_t SimWaveOut::PlayFrames(std::size_t frames)
{
  std::size_t played = 0;
  while (played < frames && CanPlay() && !queue_.empty()) {
    const std::size_t before = queue_.size();
    // The front is fetched anew each round, since PlayFrom may have popped it. Asked for 250
    // frames with two single-pass headers of 100 queued, the loop plays 100 and 100, and 50 count
    // as underrun.
    played += PlayFrom(queue_.front(), frames - played);
    // An empty looping header would spin for ever without this.
    if (queue_.size() == before && queue_.front().as_written.dwBufferLength < 4)
      break;
  }
  underrun_frames_ += frames - played;
  return played;
}

void SimWaveOut::ClearPlayed()
{
  played_.clear();
  stretches_.clear();
  underrun_frames_ = 0;
}

void SimWaveOut::Violation(const QString& what)
{
  ++counts_.violations;
  violation_log_ << what;
}

void SimWaveOut::CheckUnchanged(Entry& e)
{
  // One violation per queued header, however often it is checked.
  if (e.changed)
    return;
  const WAVEHDR& now = *e.header;
  const WAVEHDR& then = e.as_written;
  // Only these fields and flags count as a change; dwUser or WHDR_PREPARED may differ freely.
  const bool same_record = now.lpData == then.lpData && now.dwBufferLength == then.dwBufferLength &&
                           now.dwLoops == then.dwLoops &&
                           LoopsOnItself(now) == LoopsOnItself(then) && (now.dwFlags & WHDR_INQUEUE);
  // The bytes are compared only when the record is the same: a new lpData or length need not cover
  // the size of the snapshot.
  const bool same_data =
      same_record && (e.bytes.empty() || std::memcmp(now.lpData, e.bytes.data(), e.bytes.size()) == 0);
  if (!same_data) {
    e.changed = true;
    Violation(same_record ? QStringLiteral("buffer changed while queued")
                          : QStringLiteral("header changed while queued"));
  }
}

std::size_t SimWaveOut::PlayFrom(Entry& e, std::size_t frames)
{
  CheckUnchanged(e);
  // Length and address come from the snapshot, so a header altered while queued cannot move the
  // end of the pass.
  const std::size_t length = e.as_written.dwBufferLength / 4;
  const std::size_t n = std::min(frames, length - e.frame);
  if (n > 0) {
    // What a real device plays is the memory as it is now.
    const auto* samples = reinterpret_cast<const std::int16_t*>(e.as_written.lpData);
    // Has to precede the insert, while PlayedFrames() still gives the frame at which this stretch
    // starts.
    stretches_.push_back({e.header, PlayedFrames(), n});
    played_.insert(played_.end(), samples + 2 * e.frame, samples + 2 * (e.frame + n));
    e.frame += n;
  }
  if (e.frame == length) {
    e.frame = 0;
    // Finish pops the entry, so e is dangling from here on; only n is used afterwards.
    if (e.passes != kEndlessLoops && --e.passes == 0)
      Finish();
  }
  return n;
}

void SimWaveOut::Finish()
{
  Entry& e = queue_.front();
  // Checked again here because reset finishes headers that may never have gone through PlayFrom.
  CheckUnchanged(e);
  WAVEHDR* header = e.header;
  queue_.pop_front();
  header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
  Post(MM_WOM_DONE, header);
}

void SimWaveOut::PlayWhatCan()
{
  while (CanPlay() && !queue_.empty()) {
    Entry& e = queue_.front();
    // An endless loop never leaves the front by itself, so headers behind it wait for a reset.
    // held_pass keeps later writes from recording its pass again.
    if (e.passes == kEndlessLoops) {
      if (!e.held_pass) {
        e.held_pass = true;
        PlayFrom(e, e.as_written.dwBufferLength / 4 - e.frame);
      }
      return;
    }
    PlayFrom(e, e.as_written.dwBufferLength / 4 - e.frame);
  }
}

void SimWaveOut::Post(unsigned message, WAVEHDR* header, MMRESULT error)
{
  // By the time MM_WOM_CLOSE is posted handle_ is 0, so the note carries last_handle_, the handle
  // just closed.
  if (target_)
    target_->Post({message, handle_ ? handle_ : last_handle_, header, error});
}
