// The stream device over a stream of the test's own, whose calls can be made
// to hang as a frozen sound server's do: no device call and no stop of the
// window waits on it for longer than its bound, and a hung stream that comes
// back later is closed all the same.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "devices/waveout_stream.h"
#include "tests/app/playback_support.h"
#include "tests/app/test_waveout_support.h"

namespace {

using namespace wavetest;

// What the test controls and sees of its streams, shared with them (a
// stream left behind by the device may outlive the test's locals).
struct StreamControl {
  std::mutex m;
  std::condition_variable cv;
  bool hang_open = false;   // while set, that call waits
  bool hang_abort = false;
  std::atomic<int> opens{0};
  std::atomic<int> closes{0};
  std::atomic<long> frames_pulled{0};

  void Release()
  {
    {
      const std::lock_guard<std::mutex> lock(m);
      hang_open = hang_abort = false;
    }
    cv.notify_all();
  }
  void HangWhile(bool StreamControl::*flag)
  {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return !(this->*flag); });
  }
};

// Pulls 441 frames every 10 ms from its own thread while started, as a
// sound system's callback does.
class FakeStream final : public AudioStream {
public:
  explicit FakeStream(std::shared_ptr<StreamControl> c) : c_(std::move(c)) {}
  ~FakeStream() override { Close(); }

  MMRESULT Open(StreamClient& client) override
  {
    c_->HangWhile(&StreamControl::hang_open);
    client_ = &client;
    ++c_->opens;
    return MMSYSERR_NOERROR;
  }
  MMRESULT Start() override
  {
    going_ = true;
    pull_ = std::thread([this] {
      std::vector<std::int16_t> out(2 * 441);
      while (going_) {
        if (client_->Render(out.data(), 441) == 2)
          break;
        c_->frames_pulled += 441;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
    return MMSYSERR_NOERROR;
  }
  void Abort() override
  {
    c_->HangWhile(&StreamControl::hang_abort);
    Stop();
  }
  void Drain() override { Abort(); }
  void Close() override
  {
    if (!client_)
      return;
    Stop();
    client_ = nullptr;
    ++c_->closes;
  }

private:
  void Stop()
  {
    going_ = false;
    if (pull_.joinable())
      pull_.join();
  }

  std::shared_ptr<StreamControl> c_;
  StreamClient* client_ = nullptr;
  std::atomic<bool> going_{false};
  std::thread pull_;
};

StreamWaveOut::StreamMaker Maker(const std::shared_ptr<StreamControl>& c)
{
  return [c] { return std::make_unique<FakeStream>(c); };
}

qint64 TimedMs(const std::function<void()>& f)
{
  QElapsedTimer t;
  t.start();
  f();
  return t.elapsed();
}

TEST(StreamWaveOut, HungAbortHoldsNeitherResetNorCloseNorTheNextOpen)
{
  auto c = std::make_shared<StreamControl>();
  StreamWaveOut device(Maker(c));
  NoteLog log;
  const WAVEFORMATEX pcm = Pcm();
  HWAVEOUT h = 0;
  ASSERT_EQ(device.waveOutOpen(&h, 0, &pcm, &log), MMSYSERR_NOERROR);
  Buffer a(44100), b(44100);
  for (Buffer* buf : {&a, &b}) {
    device.waveOutPrepareHeader(h, &buf->header, kHeaderSize);
    device.waveOutWrite(h, &buf->header, kHeaderSize);
  }
  ASSERT_TRUE(log.WaitFor([&] { return c->frames_pulled > 0; }, 2000));

  c->hang_abort = true;
  EXPECT_LT(TimedMs([&] { EXPECT_EQ(device.waveOutReset(h), MMSYSERR_NOERROR); }), 50);
  EXPECT_LT(TimedMs([&] { EXPECT_EQ(device.waveOutClose(h), MMSYSERR_NOERROR); }), 50);
  log.WaitFor([] { return false; }, 200);
  EXPECT_EQ(log.notes, (std::vector<Note>{Opened(), Done(&a.header), Done(&b.header)}));
  EXPECT_EQ(device.StillClosing(), 1);

  // The next open gets a stream of its own.
  HWAVEOUT second = 0;
  ASSERT_EQ(device.waveOutOpen(&second, 0, &pcm, &log), MMSYSERR_NOERROR);
  EXPECT_NE(second, h);

  c->Release();
  ASSERT_TRUE(log.WaitFor([&] { return log.Count(MM_WOM_CLOSE) == 1; }, 2000));
  EXPECT_EQ(log.devices.back(), h);
  EXPECT_EQ(device.StillClosing(), 0);
  EXPECT_EQ(device.waveOutClose(second), MMSYSERR_NOERROR);
  ASSERT_TRUE(log.WaitFor([&] { return log.Count(MM_WOM_CLOSE) == 2; }, 2000));
  EXPECT_EQ(c->closes, 2);
}

TEST(StreamWaveOut, HungOpenGivesUpAtItsBoundAndTheLateStreamCloses)
{
  auto c = std::make_shared<StreamControl>();
  StreamWaveOut device(Maker(c));
  NoteLog log;
  const WAVEFORMATEX pcm = Pcm();
  HWAVEOUT h = 0;
  c->hang_open = true;
  const qint64 ms = TimedMs([&] { EXPECT_EQ(device.waveOutOpen(&h, 0, &pcm, &log), MMSYSERR_NOTENABLED); });
  EXPECT_GE(ms, StreamWaveOut::kOpenBoundMs - 50);
  EXPECT_LT(ms, StreamWaveOut::kOpenBoundMs + 500);
  EXPECT_EQ(h, 0);
  c->Release();
  ASSERT_TRUE(log.WaitFor([&] { return c->closes == 1 && device.StillClosing() == 0; }, 2000));
  EXPECT_TRUE(log.notes.empty()) << "nothing is told of an open that was given up";
}

TEST(StreamWaveOut, ExitLeavesAHungStreamToItselfWithinItsBound)
{
  auto c = std::make_shared<StreamControl>();
  {
    auto device = std::make_unique<StreamWaveOut>(Maker(c));
    NoteLog log;
    const WAVEFORMATEX pcm = Pcm();
    HWAVEOUT h = 0;
    ASSERT_EQ(device->waveOutOpen(&h, 0, &pcm, &log), MMSYSERR_NOERROR);
    Buffer a(4410, WHDR_BEGINLOOP | WHDR_ENDLOOP, kEndlessLoops);
    device->waveOutPrepareHeader(h, &a.header, kHeaderSize);
    device->waveOutWrite(h, &a.header, kHeaderSize);
    ASSERT_TRUE(log.WaitFor([&] { return c->frames_pulled > 0; }, 2000));
    c->hang_abort = true;
    const qint64 ms = TimedMs([&] { device.reset(); });
    EXPECT_GE(ms, StreamWaveOut::kExitBoundMs - 50);
    EXPECT_LT(ms, StreamWaveOut::kExitBoundMs + 500);
  }
  c->Release();  // the stream left behind closes by itself
  QElapsedTimer t;
  t.start();
  while (c->closes == 0 && t.elapsed() < 2000)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(c->closes, 1);
}

// The window on a device whose sound system hangs in the stop: the stop
// returns at its bound with the window idle, timers run while it waits, and
// the next start plays on a stream of its own.
TEST(StreamWaveOut, WindowStopsWithinItsBoundWhenTheSystemHangs)
{
  auto c = std::make_shared<StreamControl>();
  GlobalMemory memory;
  RecordingDialogs dialogs;
  StreamWaveOut device(Maker(c));
  TfQuorvox f{QuorvoxPlatform{memory, dialogs, device, true}};
  f.TimerTimer(&f);
  f.grpSweepSpeed->SetItemIndex(kSlow);
  f.btnStartClick(&f);
  ASSERT_TRUE(RunUntil([&] { return f.btnStart->text() == QStringLiteral("&STOP") && c->frames_pulled > 0; }, 3000));

  c->hang_abort = true;
  bool ticked = false;
  QTimer::singleShot(100, [&] { ticked = true; });
  const qint64 ms = TimedMs([&] { f.btnStartClick(&f); });
  EXPECT_LT(ms, 2500);
  EXPECT_TRUE(ticked) << "the window's events ran while the stop waited";
  EXPECT_EQ(f.btnStart->text(), QStringLiteral("&Start"));
  EXPECT_TRUE(f.edtF1->isEnabled());
  EXPECT_TRUE(dialogs.messages.isEmpty() && dialogs.warnings.isEmpty());

  const long pulled = c->frames_pulled;
  f.btnStartClick(&f);
  // Two chunks played through.
  EXPECT_TRUE(RunUntil([&] { return c->frames_pulled >= pulled + 2 * 11025; }, 3000)) << "the next start plays";
  c->Release();
  f.btnStartClick(&f);
  EXPECT_TRUE(RunUntil([&] { return device.StillClosing() == 0; }, 3000));
  EXPECT_EQ(f.btnStart->text(), QStringLiteral("&Start"));
}

}  // namespace
