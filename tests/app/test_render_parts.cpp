// The pieces a render is made of: timers on an outside clock, the file
// device, messages as lines, the device choice and the progress line.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <vector>

#include "controls/dialogs_text.h"
#include "controls/timer.h"
#include "tests/app/frame_clock.h"
#include "devices/waveout_event.h"
#include "devices/waveout_file.h"
#include "tests/app/playback_support.h"
#include "tests/app/test_render_support.h"
#include "wavfile/wavfile.h"

namespace {

// Drives the parts of a render by hand and compares exact frame numbers, samples and text, so most
// checks depend on neither real time nor a sound card. The timer tests move a FrameClock forward
// and record where each handler ran. The device test queues buffers, pulls frames with Play and
// reads the committed WAV back, while a Listener collects what the device posted. The remaining
// tests feed fixed input to the message and progress formatting and compare the result.
TEST(RenderClock, TimerFiresWhenTheClockPassesItsDueTime)
{
  FrameClock clock(44100);
  TTimer t;
  std::vector<std::int64_t> fired;
  QObject::connect(&t, &TTimer::Timer, [&] { fired.push_back(clock.Now()); });
  t.RunOn(&clock);
  EXPECT_EQ(clock.UntilNextDue(), -1);
  clock.AdvanceTo(1000);
  t.SetEnabled(true);  // a full second from now: due at 45100
  EXPECT_EQ(clock.UntilNextDue(), 44100);
  clock.AdvanceTo(45099);
  EXPECT_TRUE(fired.empty());
  clock.AdvanceTo(45100);
  clock.AdvanceTo(3 * 44100 + 5000);
  // One AdvanceTo can cross several due times. Each handler then sees Now() at its own due frame,
  // 44100 apart, and not at the frame the clock was sent to.
  EXPECT_EQ(fired, (std::vector<std::int64_t>{45100, 89200, 133300}));
  EXPECT_EQ(clock.Now(), 3 * 44100 + 5000);
  EXPECT_EQ(clock.UntilNextDue(), 177400 - (3 * 44100 + 5000));

  // A millisecond is 44.1 frames: never early, so 45.
  fired.clear();
  // A new interval counts from the present frame, 137300, and replaces the pending due time of
  // 177400.
  t.SetInterval(1);
  clock.AdvanceTo(clock.Now() + 44);
  EXPECT_TRUE(fired.empty());
  clock.AdvanceTo(clock.Now() + 1);
  EXPECT_EQ(fired.size(), 1u);
}

TEST(RenderClock, TimersFireInTheOrderTheyFallDue)
{
  FrameClock clock(44100);
  TTimer once;  // disables itself, as the level timer does
  TTimer half;
  half.SetInterval(500);
  std::vector<std::pair<char, std::int64_t>> fired;
  QObject::connect(&once, &TTimer::Timer, [&] {
    fired.push_back({'o', clock.Now()});
    // Disabling from inside the handler has to cancel the next period too, or a second 'o' would
    // appear at 88200.
    once.SetEnabled(false);
  });
  QObject::connect(&half, &TTimer::Timer, [&] { fired.push_back({'h', clock.Now()}); });
  once.RunOn(&clock);
  half.RunOn(&clock);
  once.SetEnabled(true);
  half.SetEnabled(true);
  // A due time equal to the target still fires, which gives the last 'h' at 88200. The half-second
  // timer was re-armed at 22050 and the other armed at 0, hence their order at 44100.
  clock.AdvanceTo(2 * 44100);
  // At 44100 both are due: the one armed earlier goes first.
  const std::vector<std::pair<char, std::int64_t>> expected = {
      {'h', 22050}, {'o', 44100}, {'h', 44100}, {'h', 66150}, {'h', 88200}};
  EXPECT_EQ(fired, expected);
}

TEST(RenderClock, TimerGoesBackToTheWallClock)
{
  // Declared outside the inner block so that it outlives the clock. It stays enabled when the
  // clock is destroyed, and must then fire without being enabled again.
  TTimer t;
  t.SetInterval(10);
  int fired = 0;
  QObject::connect(&t, &TTimer::Timer, [&] { ++fired; });
  {
    FrameClock clock(44100);
    t.RunOn(&clock);
    t.SetEnabled(true);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(fired, 0);  // the clock has not moved
  }
  EXPECT_TRUE(RunUntil([&] { return fired > 0; }, 2000));
}

// Notifications a device posted, in order.
class Listener : public QtWaveOutTarget {
public:
  bool event(QEvent* e) override
  {
    if (e->type() != WaveOutEvent::EventType())
      return QtWaveOutTarget::event(e);
    const auto* w = static_cast<WaveOutEvent*>(e);
    heard.push_back({w->message, w->header});
    return true;
  }
  // Headers are kept as addresses to compare by identity; opening and closing carry null.
  std::vector<std::pair<unsigned, WAVEHDR*>> heard;
};

TEST(RenderFileDevice, PlaysInOrderLoopsAndStopsAtTheLimit)
{
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("d.wav"));
  WavFile file;
  ASSERT_TRUE(file.Create(path.toStdString()));
  // The limit is in frames: 100 of the first buffer, two whole passes of 30 and 15 of a third make
  // 175.
  FileWaveOut device(file, 175);
  Listener listener;
  WAVEFORMATEX pcm{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
  HWAVEOUT h = 0;
  ASSERT_EQ(device.waveOutOpen(&h, 0, &pcm, &listener), MMSYSERR_NOERROR);

  // A 100-frame buffer, then a 30-frame one that loops for ever; each frame
  // holds its own number on the left and its negation on the right.
  std::vector<std::int16_t> a(200), b(60);
  for (int i = 0; i < 100; ++i) {
    a[2 * i] = static_cast<std::int16_t>(i);
    a[2 * i + 1] = static_cast<std::int16_t>(-i);
  }
  for (int i = 0; i < 30; ++i) {
    b[2 * i] = static_cast<std::int16_t>(1000 + i);
    b[2 * i + 1] = static_cast<std::int16_t>(-1000 - i);
  }
  WAVEHDR ha{reinterpret_cast<char*>(a.data()), 400, 0, 0, 0, 1, nullptr, 0};
  // Both loop flags sit on one header, so this buffer repeats by itself. Its 120 bytes are 30
  // frames of 4 bytes.
  WAVEHDR hb{reinterpret_cast<char*>(b.data()), 120, 0, 0, WHDR_BEGINLOOP | WHDR_ENDLOOP, kEndlessLoops, nullptr, 0};
  // A refused write queues nothing: the buffer is heard once, from the later write.
  EXPECT_EQ(device.waveOutWrite(h, &ha, sizeof(WAVEHDR)), WAVERR_UNPREPARED);
  device.waveOutPrepareHeader(h, &ha, sizeof(WAVEHDR));
  device.waveOutPrepareHeader(h, &hb, sizeof(WAVEHDR));
  ASSERT_EQ(device.waveOutWrite(h, &ha, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(device.waveOutWrite(h, &hb, sizeof(WAVEHDR)), MMSYSERR_NOERROR);

  EXPECT_EQ(device.Play(60), 60u);   // part of the first buffer
  EXPECT_EQ(device.Play(1000), 40u);  // its rest, never into the next
  EXPECT_EQ(device.Play(1000), 30u);  // one pass of the loop
  EXPECT_EQ(device.Play(1000), 30u);
  EXPECT_EQ(device.Play(1000), 15u);  // cut at the limit
  EXPECT_TRUE(device.AtLimit());
  EXPECT_EQ(device.Play(1000), 0u);
  // The endless buffer is still queued even at the limit, so closing is refused until the reset
  // hands it back.
  EXPECT_EQ(device.waveOutClose(h), WAVERR_STILLPLAYING);
  EXPECT_EQ(device.waveOutReset(h), MMSYSERR_NOERROR);
  EXPECT_EQ(device.waveOutClose(h), MMSYSERR_NOERROR);
  EXPECT_EQ(device.waveOutClose(h), MMSYSERR_INVALHANDLE);
  // Notifications wait in Qt's event queue; without this delivery the listener would have heard
  // nothing yet.
  QCoreApplication::sendPostedEvents(&listener);
  const std::vector<std::pair<unsigned, WAVEHDR*>> expected = {
      {MM_WOM_OPEN, nullptr}, {MM_WOM_DONE, &ha}, {MM_WOM_DONE, &hb}, {MM_WOM_CLOSE, nullptr}};
  EXPECT_EQ(listener.heard, expected);
  EXPECT_TRUE(hb.dwFlags & WHDR_DONE);

  EXPECT_FALSE(QFile::exists(path));  // not before it is whole
  ASSERT_TRUE(file.Commit());
  const rendertest::Wav wav = rendertest::ReadWav(path);
  ASSERT_EQ(wav.Frames(), 175u);
  std::vector<std::int16_t> want(a);
  // Counts here are samples, two to a frame: 60 is a full pass and 30 the 15 frames before the
  // cut.
  for (int pass = 0; pass < 3; ++pass)
    want.insert(want.end(), b.begin(), b.begin() + (pass < 2 ? 60 : 30));
  EXPECT_EQ(wav.samples, want);
  EXPECT_EQ(rendertest::Entries(dir.path()).join(QLatin1Char(' ')).toStdString(), "d.wav");
}

TEST(RenderMessages, EachMessageIsOneLine)
{
  struct Case {
    const char* text;
    const char* line;
  };
  // A run of line breaks, with any spaces beside it, becomes one space, and breaks at either end
  // vanish.
  const Case cases[] = {
      {"Pink not supported in this release (using White)...", "Pink not supported in this release (using White)..."},
      {"Error opening waveform audio.\rThe specified device is already allocated.",
       "Error opening waveform audio. The specified device is already allocated."},
      {"Sorry, your sound card does not support\r\nstereo, 16-bit, 44.1KHz audio",
       "Sorry, your sound card does not support stereo, 16-bit, 44.1KHz audio"},
      {"a \r\nb\n\nc\r", "a b c"},
      {"\rLast at:\r364 Hz", "Last at: 364 Hz"},
  };
  std::vector<std::string> lines;
  TextDialogs dialogs([&](const std::string& line) { lines.push_back(line); });
  for (const Case& c : cases) {
    EXPECT_EQ(OneLine(QString::fromUtf8(c.text)), c.line);
    dialogs.ShowWarning(QString::fromUtf8(c.text));
  }
  // One call to the sink for each warning, however many breaks its text had.
  EXPECT_EQ(lines.size(), std::size(cases));
  dialogs.SetMuted(true);
  dialogs.ShowMessage(QStringLiteral("dropped"));
  EXPECT_EQ(lines.size(), std::size(cases));
}

TEST(RenderProgress, BarAndSeconds)
{
  EXPECT_EQ(ProgressLine(0, 441000, 10), "[..........] 0.0 s of 10.0 s");
  // Half of the 441000 frames fills 5 of the 10 marks; at 44100 frames a second that is 5.0 s.
  EXPECT_EQ(ProgressLine(220500, 441000, 10), "[#####.....] 5.0 s of 10.0 s");
  EXPECT_EQ(ProgressLine(441000, 441000, 10), "[##########] 10.0 s of 10.0 s");
}

}  // namespace
