// Test helpers around the wave-output device: a target that logs its
// notifications, buffers with their headers, a deterministic non-periodic
// stereo signal, and a player that streams blocks through two headers,
// refilling each on its done, as the window does.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "devices/waveout.h"
#include "devices/waveout_event.h"

namespace wavetest {

struct Note {
  unsigned message;
  WAVEHDR* header;
  MMRESULT error;
  bool operator==(const Note&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Note& n)
{
  return os << "{0x" << std::hex << n.message << std::dec << ", " << n.header << ", " << n.error << "}";
}

inline Note Opened() { return {MM_WOM_OPEN, nullptr, 0}; }
inline Note Done(WAVEHDR* h) { return {MM_WOM_DONE, h, 0}; }
inline Note Closed() { return {MM_WOM_CLOSE, nullptr, 0}; }
inline Note FailedWith(MMRESULT code) { return {WOM_FAILED, nullptr, code}; }

// The notification target: logs every notification, optionally reacts.
class NoteLog : public QtWaveOutTarget {
public:
  std::vector<Note> notes;
  std::vector<HWAVEOUT> devices;  // the handle each note carried
  std::function<void(const Note&)> on_note;

  bool event(QEvent* e) override
  {
    if (e->type() != WaveOutEvent::EventType())
      return QtWaveOutTarget::event(e);
    const auto* w = static_cast<WaveOutEvent*>(e);
    notes.push_back({w->message, w->header, w->error});
    devices.push_back(w->device);
    if (on_note)
      on_note(notes.back());
    return true;
  }

  // Hands over everything posted so far, and what that posts in turn.
  void Deliver()
  {
    std::size_t before = 0;
    do {
      before = notes.size();
      QCoreApplication::sendPostedEvents(this, WaveOutEvent::EventType());
    } while (notes.size() != before);
  }

  // Runs the event loop, sleeping between events, until `done` holds or
  // `ms` have passed.
  bool WaitFor(const std::function<bool()>& done, int ms)
  {
    QElapsedTimer t;
    t.start();
    QTimer tick;  // wakes the loop to look at the clock
    tick.start(5);
    while (!done()) {
      if (t.elapsed() > ms)
        return false;
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
  }

  int Count(unsigned message) const
  {
    int n = 0;
    for (const Note& note : notes)
      n += note.message == message;
    return n;
  }
};

// A deterministic stereo sequence over the whole 16-bit range (xorshift32),
// so that no stretch repeats and any shift or slip shows.
class Noise {
public:
  explicit Noise(std::uint32_t seed) : s_(seed ? seed : 1) {}
  std::int16_t Next()
  {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return static_cast<std::int16_t>(s_ >> 16);
  }
  std::vector<std::int16_t> Frames(std::size_t frames)
  {
    std::vector<std::int16_t> v(2 * frames);
    for (auto& x : v)
      x = Next();
    return v;
  }

private:
  std::uint32_t s_;
};

// One output buffer with its header, prepared for nothing yet.
struct Buffer {
  explicit Buffer(std::size_t frames, std::uint32_t flags = 0, std::uint32_t loops = 1) : samples(2 * frames)
  {
    header.lpData = reinterpret_cast<char*>(samples.data());
    header.dwBufferLength = static_cast<std::uint32_t>(frames * 4);
    header.dwFlags = flags;
    header.dwLoops = loops;
  }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  void Fill(const std::vector<std::int16_t>& v) { std::copy(v.begin(), v.end(), samples.begin()); }
  std::vector<std::int16_t> samples;
  WAVEHDR header{};
};

constexpr unsigned kHeaderSize = sizeof(WAVEHDR);

inline WAVEFORMATEX Pcm()
{
  return {WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
}

// Streams `blocks` blocks of noise through two headers, writing the next
// block into each header as it comes back, until all are written; then,
// if asked, writes an endless loop of `loop` right behind them.
class Streamer {
public:
  Streamer(WaveOut& device, NoteLog& log, std::size_t frames_per_block, int blocks, std::uint32_t seed)
      : device_(device), log_(log), noise_(seed), a_(frames_per_block), b_(frames_per_block), blocks_(blocks)
  {
    log_.on_note = [this](const Note& n) {
      if (n.message == MM_WOM_DONE && (n.header == &a_.header || n.header == &b_.header)) {
        ++done_blocks_;
        WriteNext(n.header == &a_.header ? a_ : b_);
      }
    };
  }
  ~Streamer() { log_.on_note = nullptr; }

  void Start(HWAVEOUT h, Buffer* loop = nullptr)
  {
    handle_ = h;
    loop_ = loop;
    for (Buffer* buf : {&a_, &b_, loop_}) {
      if (buf) {
        EXPECT_EQ(device_.waveOutPrepareHeader(h, &buf->header, kHeaderSize), MMSYSERR_NOERROR);
      }
    }
    WriteNext(a_);
    WriteNext(b_);
  }

  int BlocksWritten() const { return written_; }
  bool AllBlocksDone() const { return done_blocks_ == blocks_; }
  const std::vector<std::int16_t>& Expected() const { return expected_; }
  WAVEHDR* A() { return &a_.header; }
  WAVEHDR* B() { return &b_.header; }

private:
  void WriteNext(Buffer& buf)
  {
    if (written_ == blocks_)
      return;
    const auto block = noise_.Frames(buf.samples.size() / 2);
    buf.Fill(block);
    expected_.insert(expected_.end(), block.begin(), block.end());
    EXPECT_EQ(device_.waveOutWrite(handle_, &buf.header, kHeaderSize), MMSYSERR_NOERROR);
    if (++written_ == blocks_ && loop_) {
      EXPECT_EQ(device_.waveOutWrite(handle_, &loop_->header, kHeaderSize), MMSYSERR_NOERROR);
    }
  }

  WaveOut& device_;
  NoteLog& log_;
  Noise noise_;
  Buffer a_, b_;
  Buffer* loop_ = nullptr;
  HWAVEOUT handle_ = 0;
  int blocks_;
  int written_ = 0;
  int done_blocks_ = 0;
  std::vector<std::int16_t> expected_;
};

}  // namespace wavetest
