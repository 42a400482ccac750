// The stream device driven from a thread that runs our own loop, with no Qt
// in the program: over a stream that the test pulls itself, as a sound
// system's callback would, headers come back in order, a reset hands them
// back at once, the close is told once the stream has closed, a failed
// stream is told once, and a run cut at its frame limit ends on that frame.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

#include "devices/loop.h"
#include "devices/waveout_stream.h"

namespace {

constexpr int kFailMs = 10000;  // only a broken device or loop waits this long
constexpr unsigned kHeaderSize = sizeof(WAVEHDR);

struct Note {
  unsigned message;
  WAVEHDR* header;
  MMRESULT error;
  bool operator==(const Note&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Note& n)
{
  return os << "{0x" << std::hex << n.message << std::dec << ", " << n.header << ", " << n.error << "}";
}

Note Opened() { return {MM_WOM_OPEN, nullptr, 0}; }
Note Done(WAVEHDR* h) { return {MM_WOM_DONE, h, 0}; }
Note Closed() { return {MM_WOM_CLOSE, nullptr, 0}; }
Note FailedWith(MMRESULT code) { return {WOM_FAILED, nullptr, code}; }

// What the test sees of its stream: which calls the device thread made, and
// the client to pull from. Each call nudges the loop so a wait looks again.
struct StreamLog {
  explicit StreamLog(Loop& l) : loop(l) {}
  Loop& loop;
  std::mutex m;
  StreamClient* client = nullptr;
  std::atomic<int> starts{0}, aborts{0}, drains{0}, closes{0};

  void Saw(std::atomic<int>& count)
  {
    ++count;
    loop.Post([] {});
  }
  // The callback's turn, taken on the test's thread: `frames` frames.
  std::vector<std::int16_t> Pull(unsigned frames)
  {
    std::vector<std::int16_t> out(2 * std::size_t{frames});
    const std::lock_guard<std::mutex> lock(m);
    client->Render(out.data(), frames);
    return out;
  }
};

class PulledStream final : public AudioStream {
public:
  explicit PulledStream(std::shared_ptr<StreamLog> log) : log_(std::move(log)) {}
  MMRESULT Open(StreamClient& client) override
  {
    const std::lock_guard<std::mutex> lock(log_->m);
    log_->client = &client;
    return MMSYSERR_NOERROR;
  }
  MMRESULT Start() override
  {
    log_->Saw(log_->starts);
    return MMSYSERR_NOERROR;
  }
  void Abort() override { log_->Saw(log_->aborts); }
  void Drain() override { log_->Saw(log_->drains); }
  void Close() override { log_->Saw(log_->closes); }

private:
  std::shared_ptr<StreamLog> log_;
};

// One buffer of frames numbered from `first`, so any slip shows.
struct Buffer {
  Buffer(unsigned frames, std::int16_t first) : samples(2 * std::size_t{frames})
  {
    for (std::size_t i = 0; i < samples.size(); ++i)
      samples[i] = static_cast<std::int16_t>(first + static_cast<std::int16_t>(i));
    header.lpData = reinterpret_cast<char*>(samples.data());
    header.dwBufferLength = frames * 4;
  }
  std::vector<std::int16_t> samples;
  WAVEHDR header{};
};

// The device, its loop and its notes, all on the test's thread.
struct Rig {
  Rig() : log(std::make_shared<StreamLog>(loop)), device([l = log] { return std::make_unique<PulledStream>(l); })
  {
  }
  ~Rig() { device.LeaveThread(); }

  HWAVEOUT Open()
  {
    const WAVEFORMATEX pcm{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    HWAVEOUT h = 0;
    EXPECT_EQ(device.waveOutOpen(&h, 0, &pcm, &target), MMSYSERR_NOERROR);
    return h;
  }
  void Write(HWAVEOUT h, std::initializer_list<Buffer*> buffers)
  {
    for (Buffer* b : buffers) {
      EXPECT_EQ(device.waveOutPrepareHeader(h, &b->header, kHeaderSize), MMSYSERR_NOERROR);
      EXPECT_EQ(device.waveOutWrite(h, &b->header, kHeaderSize), MMSYSERR_NOERROR);
    }
  }
  bool Await(const std::function<bool()>& done) { return loop.RunUntil(done, kFailMs); }
  bool AwaitNotes(std::size_t n)
  {
    return Await([&] { return notes.size() == n; });
  }

  Loop loop;
  std::shared_ptr<StreamLog> log;
  std::vector<Note> notes;
  LoopWaveOutTarget target{loop, [this](const WaveOutNote& n) { notes.push_back({n.message, n.header, n.error}); }};
  StreamWaveOut device;
};

TEST(StreamWaveOutOnOwnLoop, HeadersComeBackInOrderWithWhatTheyHeldPlayedExactly)
{
  Rig rig;
  const HWAVEOUT h = rig.Open();
  Buffer a(300, 0), b(200, 1000), c(100, 2000);
  rig.Write(h, {&a, &b, &c});
  EXPECT_EQ(rig.notes, std::vector<Note>{}) << "nothing is told inside a device call";
  ASSERT_TRUE(rig.Await([&] { return rig.log->starts == 1; })) << "the start is deferred to the loop";

  std::vector<std::int16_t> played = rig.log->Pull(250);
  ASSERT_TRUE(rig.AwaitNotes(1));
  EXPECT_EQ(rig.notes, (std::vector<Note>{Opened()}));
  for (const std::int16_t s : rig.log->Pull(450))
    played.push_back(s);
  ASSERT_TRUE(rig.AwaitNotes(4));
  EXPECT_EQ(rig.notes, (std::vector<Note>{Opened(), Done(&a.header), Done(&b.header), Done(&c.header)}));

  std::vector<std::int16_t> expected(a.samples);
  expected.insert(expected.end(), b.samples.begin(), b.samples.end());
  expected.insert(expected.end(), c.samples.begin(), c.samples.end());
  expected.resize(played.size(), 0);  // the last 100 frames find the queue empty: silence
  EXPECT_EQ(played, expected);
  for (Buffer* buf : {&a, &b, &c})
    EXPECT_EQ(buf->header.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
  EXPECT_EQ(rig.device.Underruns(), 1u);

  EXPECT_EQ(rig.device.waveOutClose(h), MMSYSERR_NOERROR);
  ASSERT_TRUE(rig.AwaitNotes(5));
  EXPECT_EQ(rig.notes.back(), Closed());
  EXPECT_EQ(rig.log->drains, 1) << "the last header plays out";
  EXPECT_EQ(rig.log->closes, 1);
}

TEST(StreamWaveOutOnOwnLoop, ResetHandsEveryHeaderBackAtOnceAndTheCloseIsToldAfterTheStreamCloses)
{
  Rig rig;
  const HWAVEOUT h = rig.Open();
  Buffer a(300, 0), b(300, 1000);
  rig.Write(h, {&a, &b});
  ASSERT_TRUE(rig.Await([&] { return rig.log->starts == 1; }));
  rig.log->Pull(100);  // into the first header

  EXPECT_EQ(rig.device.waveOutReset(h), MMSYSERR_NOERROR);
  EXPECT_EQ(a.header.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
  EXPECT_EQ(b.header.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
  EXPECT_EQ(rig.device.waveOutClose(h), MMSYSERR_NOERROR);
  ASSERT_TRUE(rig.AwaitNotes(4));
  EXPECT_EQ(rig.notes, (std::vector<Note>{Opened(), Done(&a.header), Done(&b.header), Closed()}));
  EXPECT_EQ(rig.log->aborts, 1) << "a reset into queued headers drops what the system holds";
  EXPECT_EQ(rig.log->closes, 1);
  EXPECT_EQ(rig.device.waveOutClose(h), MMSYSERR_INVALHANDLE);
}

TEST(StreamWaveOutOnOwnLoop, AFailedStreamIsToldOnceAndRefusesWritesButStillResetsAndCloses)
{
  Rig rig;
  const HWAVEOUT h = rig.Open();
  Buffer a(300, 0), b(300, 1000), c(10, 3000);
  rig.Write(h, {&a, &b});
  ASSERT_TRUE(rig.Await([&] { return rig.log->starts == 1; }));
  rig.log->Pull(300);  // the first header plays, then the server goes
  std::thread([&] {
    rig.log->client->StreamFailed(MMSYSERR_NODRIVER);
    rig.log->client->StreamFailed(MMSYSERR_ERROR);
  }).join();
  ASSERT_TRUE(rig.AwaitNotes(3));
  EXPECT_EQ(rig.notes, (std::vector<Note>{Opened(), Done(&a.header), FailedWith(MMSYSERR_NODRIVER)}));

  EXPECT_EQ(rig.device.waveOutPrepareHeader(h, &c.header, kHeaderSize), MMSYSERR_NOERROR);
  EXPECT_EQ(rig.device.waveOutWrite(h, &c.header, kHeaderSize), MMSYSERR_NODRIVER);
  EXPECT_EQ(rig.device.waveOutReset(h), MMSYSERR_NOERROR);
  EXPECT_EQ(rig.device.waveOutClose(h), MMSYSERR_NOERROR);
  ASSERT_TRUE(rig.AwaitNotes(5));
  EXPECT_EQ(rig.notes, (std::vector<Note>{Opened(), Done(&a.header), FailedWith(MMSYSERR_NODRIVER),
                                          Done(&b.header), Closed()}));
}

// A run cut to its limit hands over exactly that many frames, then silence
// that is no underrun; the header it cut into stays queued until a reset.
TEST(StreamWaveOutOnOwnLoop, ARunCutAtItsFrameLimitPlaysExactlyThatManyFrames)
{
  Rig rig;
  rig.device.SetFrameLimit(450);
  const HWAVEOUT h = rig.Open();
  Buffer a(300, 0), b(300, 1000);
  rig.Write(h, {&a, &b});
  ASSERT_TRUE(rig.Await([&] { return rig.log->starts == 1; }));
  std::vector<std::int16_t> played = rig.log->Pull(400);
  for (const std::int16_t s : rig.log->Pull(400))
    played.push_back(s);
  ASSERT_TRUE(rig.AwaitNotes(2));
  EXPECT_EQ(rig.notes, (std::vector<Note>{Opened(), Done(&a.header)}));

  std::vector<std::int16_t> expected(a.samples);
  expected.insert(expected.end(), b.samples.begin(), b.samples.begin() + 2 * 150);
  expected.resize(played.size(), 0);
  EXPECT_EQ(played, expected);
  EXPECT_EQ(rig.device.Underruns(), 0u);
  EXPECT_GE(rig.device.PlayedFrame(), 400) << "the clock runs on past the last frame handed over";

  EXPECT_EQ(rig.device.waveOutReset(h), MMSYSERR_NOERROR);
  EXPECT_EQ(b.header.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
  EXPECT_EQ(rig.device.waveOutClose(h), MMSYSERR_NOERROR);
  ASSERT_TRUE(rig.AwaitNotes(4));
  EXPECT_EQ(rig.notes, (std::vector<Note>{Opened(), Done(&a.header), Done(&b.header), Closed()}));
}

TEST(StreamWaveOutOnOwnLoop, AThreadWithNoLoopCannotOpen)
{
  Loop loop;  // on this thread only
  auto log = std::make_shared<StreamLog>(loop);
  std::vector<Note> notes;
  LoopWaveOutTarget target(loop, [&](const WaveOutNote& n) { notes.push_back({n.message, n.header, n.error}); });
  MMRESULT result = MMSYSERR_NOERROR;
  std::thread([&] {
    StreamWaveOut device([log] { return std::make_unique<PulledStream>(log); });
    const WAVEFORMATEX pcm{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    HWAVEOUT h = 0;
    result = device.waveOutOpen(&h, 0, &pcm, &target);
  }).join();
  EXPECT_EQ(result, MMSYSERR_ERROR) << "no header could ever come back";
  bool after = false;  // what was posted before it has run
  loop.Post([&] { after = true; });
  ASSERT_TRUE(loop.RunUntil([&] { return after; }, kFailMs));
  EXPECT_EQ(notes, std::vector<Note>{}) << "a refused open posts nothing";
}

}  // namespace
