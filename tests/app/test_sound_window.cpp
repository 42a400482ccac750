// The window on the real device, through each sound system: what reaches
// the system's test sink equals, sample for sample, what the simulated
// device records for the same settings; stops are bounded, a dying server
// ends the run cleanly, a server gone before Start and no sound system at
// all are told in words, and a JACK server at another rate plays converted.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "devices/rtaudio/converter.h"
#include "devices/waveout_rtaudio.h"
#include "tests/app/playback_support.h"
#include "tests/app/test_sound_systems.h"

namespace {

using wavetest::OnlySystem;
using wavetest::OwnServer;
using wavetest::SinkRecorder;
using wavetest::System;

// The window's settings for one comparison.
struct Settings {
  int range = kSpeech;
  int speed = kSlow;
  bool markers = false;
  std::uint64_t seed = 0;
};

void Apply(TfQuorvox& f, const Settings& s)
{
  f.gbFrequencyRange->SetItemIndex(s.range);
  f.grpSweepSpeed->SetItemIndex(s.speed);
  f.chkOctaveMarker->setChecked(s.markers);
  f.SeedNoise(s.seed);
}

// The window on the real back-end, with recording dialogs.
struct WindowOnDevice {
  GlobalMemory memory;
  RecordingDialogs dialogs;
  RtAudioWaveOut device;
  TfQuorvox f{QuorvoxPlatform{memory, dialogs, device, true}};
};

// What the simulated device records: a whole run (a loop's one pass).
std::vector<std::int16_t> Simulated(const Settings& s)
{
  WindowFixture w;
  TfQuorvox& f = OpenSettled(w);
  Apply(f, s);
  f.btnStartClick(&f);
  EXPECT_TRUE(RunUntil([&] { return w.device.PlayedFrames() >= 180u * kChunkFrames || w.device.Queued() == 1; }));
  f.btnStartClick(&f);
  return w.device.Played();
}

// What the device itself saw of a run: for a failure's message.
struct DeviceCounts {
  std::uint64_t underruns = 0;
  unsigned hand_over_errors = 0;
};

std::ostream& operator<<(std::ostream& os, const DeviceCounts& c)
{
  return os << "the device counted " << c.underruns << " underruns and " << c.hand_over_errors
            << " failed hand-overs";
}

// A real window on the test sink of `system`, plays `seconds` of wall time,
// stops, and returns what reached the sink.
std::vector<std::int16_t> Recorded(System system, const QString& dir, const Settings& s, double seconds,
                                   DeviceCounts& counts, qint64* stopMs = nullptr)
{
  SinkRecorder recorder(system, dir);
  EXPECT_TRUE(recorder.Start());
  WindowOnDevice real;
  if (const auto sink = recorder.Device())
    real.device.ChooseDevice(*sink);
  TfQuorvox& f = real.f;
  RecordingDialogs& dialogs = real.dialogs;
  f.TimerTimer(&f);
  Apply(f, s);
  f.btnStartClick(&f);
  EXPECT_TRUE(dialogs.warnings.isEmpty()) << dialogs.warnings.join(QLatin1Char(' ')).toStdString();
  QElapsedTimer t;
  t.start();
  RunUntil([] { return false; }, static_cast<int>(seconds * 1000));
  counts = {real.device.Underruns(), real.device.HandOverErrors()};
  t.restart();
  f.btnStartClick(&f);
  if (stopMs)
    *stopMs = t.elapsed();
  EXPECT_EQ(f.btnStart->text(), QStringLiteral("&Start"));
  RunUntil([] { return false; }, 200);  // the sink's last frames reach the recorder
  return recorder.Stop();
}

std::size_t FirstSound(const std::vector<std::int16_t>& s)
{
  std::size_t i = 0;
  while (i < s.size() && s[i] == 0)
    ++i;
  return i / 2;
}

// Whether the recording, from its first sound to its last, is what the
// simulated device recorded from its first sound on; `frames` gets how many
// frames that is.
testing::AssertionResult SoundsAs(const std::vector<std::int16_t>& recorded, const std::vector<std::int16_t>& expected,
                                  std::size_t& frames)
{
  const std::size_t e = FirstSound(expected);
  return wavetest::PlaysExactly(recorded, FirstSound(recorded), std::span<const std::int16_t>(expected).subspan(2 * e),
                                frames);
}

void SlowSweepWithMarkersSoundsAsSimulated(System system)
{
  std::optional<wavetest::AlsaCard> card;
  QString dir;
  ASSERT_TRUE(wavetest::TestSink(system, card, dir));
  const OnlySystem only(system, dir);
  const Settings s{kWide, kSlow, true, 0};
  const auto expected = Simulated(s);
  ASSERT_EQ(expected.size(), 180u * kChunkFrames * 2);
  qint64 stopMs = 0;
  DeviceCounts counts;
  const auto recorded = Recorded(system, dir, s, 4.0, counts, &stopMs);
  // Three seconds or more: twelve chunks, a marker gap among them.
  std::size_t frames = 0;
  EXPECT_TRUE(SoundsAs(recorded, expected, frames)) << counts;
  EXPECT_GE(frames, 3u * 44100);
  EXPECT_LT(stopMs, 2500);
}

void WhiteNoiseWithAFixedSeedSoundsAsSimulated(System system)
{
  std::optional<wavetest::AlsaCard> card;
  QString dir;
  ASSERT_TRUE(wavetest::TestSink(system, card, dir));
  const OnlySystem only(system, dir);
  const Settings s{kSpeech, kWhite, false, 20261215};
  const auto pass = Simulated(s);
  ASSERT_EQ(pass.size(), 57330u * 2);
  std::vector<std::int16_t> loop;
  for (int i = 0; i < 4; ++i)
    loop.insert(loop.end(), pass.begin(), pass.end());
  DeviceCounts counts;
  const auto recorded = Recorded(system, dir, s, 3.5, counts);
  std::size_t frames = 0;
  EXPECT_TRUE(SoundsAs(recorded, loop, frames)) << counts;
  EXPECT_GE(frames, 2u * 57330);  // at least two passes of the loop
}

void KilledServerEndsTheRunCleanly(System system)
{
  OwnServer server(system);
  ASSERT_TRUE(server.Start());
  WindowOnDevice real;
  TfQuorvox& f = real.f;
  RecordingDialogs& dialogs = real.dialogs;
  f.TimerTimer(&f);
  f.grpSweepSpeed->SetItemIndex(kNoSweep);
  f.btnStartClick(&f);
  ASSERT_TRUE(RunUntil([&] { return f.btnStart->text() == QStringLiteral("&STOP"); }, 5000));
  RunUntil([] { return false; }, 300);
  server.Kill();
  ASSERT_TRUE(RunUntil([&] { return !dialogs.messages.isEmpty(); }, 10000));
  EXPECT_TRUE(dialogs.messages.front().startsWith(QLatin1String("The sound device stopped working")));
  EXPECT_EQ(f.btnStart->text(), QStringLiteral("&Start"));
  EXPECT_TRUE(f.edtF1->isEnabled());
}

// The window played once, then its server went away: Start says there is
// no device, as it does on a machine without any sound system.
void StartWithTheServerGoneSaysNoDriver(System system)
{
  OwnServer server(system);
  ASSERT_TRUE(server.Start());
  WindowOnDevice real;
  TfQuorvox& f = real.f;
  RecordingDialogs& dialogs = real.dialogs;
  f.TimerTimer(&f);
  f.grpSweepSpeed->SetItemIndex(kNoSweep);
  f.btnStartClick(&f);
  ASSERT_TRUE(RunUntil([&] { return f.btnStart->text() == QStringLiteral("&STOP"); }, 5000));
  f.btnStartClick(&f);
  ASSERT_TRUE(RunUntil([&] { return f.btnStart->text() == QStringLiteral("&Start"); }, 5000));
  server.Kill();
  f.btnStartClick(&f);
  EXPECT_EQ(dialogs.warnings, QStringList{QStringLiteral("Error opening waveform audio.\rno device driver present")});
  EXPECT_EQ(f.btnStart->text(), QStringLiteral("&Start"));
}

TEST(PulseWindow, SlowSweepWithMarkersSoundsAsSimulated) { SlowSweepWithMarkersSoundsAsSimulated(System::kPulse); }
TEST(PulseWindow, WhiteNoiseWithAFixedSeedSoundsAsSimulated) { WhiteNoiseWithAFixedSeedSoundsAsSimulated(System::kPulse); }
TEST(PulseWindow, KilledServerEndsTheRunCleanly) { KilledServerEndsTheRunCleanly(System::kPulse); }
TEST(PulseWindow, StartWithTheServerGoneSaysNoDriver) { StartWithTheServerGoneSaysNoDriver(System::kPulse); }

TEST(PipeWireWindow, SlowSweepWithMarkersSoundsAsSimulated) { SlowSweepWithMarkersSoundsAsSimulated(System::kPipeWire); }
TEST(PipeWireWindow, WhiteNoiseWithAFixedSeedSoundsAsSimulated) { WhiteNoiseWithAFixedSeedSoundsAsSimulated(System::kPipeWire); }
TEST(PipeWireWindow, KilledServerEndsTheRunCleanly) { KilledServerEndsTheRunCleanly(System::kPipeWire); }
TEST(PipeWireWindow, StartWithTheServerGoneSaysNoDriver) { StartWithTheServerGoneSaysNoDriver(System::kPipeWire); }

TEST(JackWindow, SlowSweepWithMarkersSoundsAsSimulated) { SlowSweepWithMarkersSoundsAsSimulated(System::kJack); }
TEST(JackWindow, WhiteNoiseWithAFixedSeedSoundsAsSimulated) { WhiteNoiseWithAFixedSeedSoundsAsSimulated(System::kJack); }
TEST(JackWindow, KilledServerEndsTheRunCleanly) { KilledServerEndsTheRunCleanly(System::kJack); }
TEST(JackWindow, StartWithTheServerGoneSaysNoDriver) { StartWithTheServerGoneSaysNoDriver(System::kJack); }

TEST(AlsaWindow, SlowSweepWithMarkersSoundsAsSimulated) { SlowSweepWithMarkersSoundsAsSimulated(System::kAlsa); }
TEST(AlsaWindow, WhiteNoiseWithAFixedSeedSoundsAsSimulated) { WhiteNoiseWithAFixedSeedSoundsAsSimulated(System::kAlsa); }

// Bare ALSA has no server to kill; its card can go (a USB card pulled, a
// configuration removed): Start then says there is no device.
TEST(AlsaWindow, StartWithTheCardGoneSaysNoDriver)
{
  wavetest::AlsaCard card;
  ASSERT_TRUE(card.Ready());
  const OnlySystem only(System::kAlsa, card.Dir());
  WindowOnDevice real;
  TfQuorvox& f = real.f;
  f.TimerTimer(&f);
  f.grpSweepSpeed->SetItemIndex(kNoSweep);
  f.btnStartClick(&f);
  ASSERT_TRUE(RunUntil([&] { return f.btnStart->text() == QStringLiteral("&STOP"); }, 5000));
  f.btnStartClick(&f);
  ASSERT_TRUE(RunUntil([&] { return f.btnStart->text() == QStringLiteral("&Start"); }, 5000));
  card.Remove();
  f.btnStartClick(&f);
  EXPECT_EQ(real.dialogs.warnings,
            QStringList{QStringLiteral("Error opening waveform audio.\rno device driver present")});
  EXPECT_EQ(f.btnStart->text(), QStringLiteral("&Start"));
}

// A JACK server runs at one rate for every client, and an ALSA card may
// lack 44.1 kHz: at 48000 or 96000 Hz the window plays through the
// converter, and what reaches the sink is, sample for sample, the simulated
// run converted offline with the same converter's settings (JACK's floats,
// the card's 16-bit samples).
template <typename T>
std::size_t Matching(const std::vector<T>& recorded, const std::vector<T>& expected, std::size_t& end,
                     std::size_t* expected_first = nullptr)
{
  const auto first = [](const std::vector<T>& v) {
    return static_cast<std::size_t>(std::find_if(v.begin(), v.end(), [](T x) { return x != 0; }) - v.begin()) / 2;
  };
  const std::size_t r0 = first(recorded), e0 = first(expected);
  std::size_t n = 0;
  while (2 * (r0 + n) + 1 < recorded.size() && 2 * (e0 + n) + 1 < expected.size() &&
         recorded[2 * (r0 + n)] == expected[2 * (e0 + n)] && recorded[2 * (r0 + n) + 1] == expected[2 * (e0 + n) + 1])
    ++n;
  end = r0 + n;
  if (expected_first)
    *expected_first = e0;
  return n;
}

void SlowSweepWithMarkersPlaysConvertedAt(System system, int rate)
{
  using rtaudio_backend::RateConverter;
  std::optional<OwnServer> server;
  std::optional<wavetest::AlsaCard> card;
  std::optional<OnlySystem> only;
  if (system == System::kJack) {
    server.emplace(System::kJack, rate);
    ASSERT_TRUE(server->Start());
  } else {
    card.emplace(rate);
    ASSERT_TRUE(card->Ready());
    only.emplace(System::kAlsa, card->Dir());
  }
  const Settings s{kWide, kSlow, true, 0};
  const auto expected = Simulated(s);
  ASSERT_EQ(expected.size(), 180u * kChunkFrames * 2);
  const std::size_t out_frames = std::size_t{180} * kChunkFrames * static_cast<unsigned>(rate) / 44100;

  wavetest::JackRecorder recorder;
  if (server) {
    ASSERT_TRUE(recorder.Start(true, 12, rate));
  }
  WindowOnDevice real;
  if (server) {
    std::optional<OutputDevice> sink;
    for (const OutputDevice& d : SystemOutputs("jack"))
      if (d.name == recorder.Name())
        sink = d;
    ASSERT_TRUE(sink) << "the JACK recorder is not among the outputs listed";
    real.device.ChooseDevice(*sink);
  }
  TfQuorvox& f = real.f;
  f.TimerTimer(&f);
  Apply(f, s);
  f.btnStartClick(&f);
  EXPECT_TRUE(real.dialogs.warnings.isEmpty()) << real.dialogs.warnings.join(QLatin1Char(' ')).toStdString();
  // The frame the device says is heard, beside what has reached the
  // recorder then, twenty times from the second second on.
  RunUntil([] { return false; }, 1500);
  std::vector<std::pair<std::int64_t, std::size_t>> heard;
  for (int i = 0; i < 20; ++i) {
    RunUntil([] { return false; }, 100);
    heard.emplace_back(real.device.PlayedFrame(), server ? recorder.FramesNow() : 0);
  }
  RunUntil([] { return false; }, 500);
  const DeviceCounts counts{real.device.Underruns(), real.device.HandOverErrors()};
  f.btnStartClick(&f);
  EXPECT_EQ(f.btnStart->text(), QStringLiteral("&Start"));
  RunUntil([] { return false; }, 200);

  std::size_t n = 0, end = 0, after_end = 0, e0 = 0;
  if (server) {
    recorder.Stop();
    const std::vector<float> recorded = recorder.Floats();
    n = Matching(recorded,
                 RateConverter(44100, rate, 2, RateConverter::Sample::kFloat32).ConvertAllFloat(expected, out_frames),
                 end, &e0);
    for (std::size_t i = 2 * (end + static_cast<std::size_t>(rate) / 20); i < recorded.size(); ++i)
      after_end += recorded[i] != 0.f;
    // The played position runs through the converter as the sound does:
    // within one of the server's periods (1024 frames; the recorder is given
    // a period at its start) of what the recorder has been given, counted in
    // the generator's frames. Measured: 125 to 900 of the 940 a period holds.
    // Recorded frame end - n is the run's converted frame e0.
    const double origin = static_cast<double>(end - n) - static_cast<double>(e0);
    for (const auto& [played, at_recorder] : heard) {
      const double reached = (static_cast<double>(at_recorder) - origin) * 44100 / rate;
      EXPECT_NEAR(static_cast<double>(played), reached, 1.25 * 1024 * 44100 / rate);
    }
  } else {
    const std::vector<std::int16_t> recorded = wavetest::SinkRecorder(System::kAlsa, card->Dir()).Stop();
    n = Matching(recorded,
                 RateConverter(44100, rate, 2, RateConverter::Sample::kInt16).ConvertAllInt16(expected, out_frames),
                 end);
    for (std::size_t i = 2 * (end + static_cast<std::size_t>(rate) / 20); i < recorded.size(); ++i)
      after_end += recorded[i] != 0;
  }
  // Three seconds or more, a marker gap among them, with no sample changed.
  EXPECT_GE(n, 3u * static_cast<unsigned>(rate)) << counts;
  // The stop cuts the run: the filter rings for a few milliseconds, then
  // nothing sounds.
  EXPECT_EQ(after_end, 0u) << "samples sounding after the run's end";
}

TEST(JackWindow, ServerAt48000HzPlaysTheSweepConverted) { SlowSweepWithMarkersPlaysConvertedAt(System::kJack, 48000); }
TEST(JackWindow, ServerAt96000HzPlaysTheSweepConverted) { SlowSweepWithMarkersPlaysConvertedAt(System::kJack, 96000); }
TEST(AlsaWindow, CardAt48000HzPlaysTheSweepConverted) { SlowSweepWithMarkersPlaysConvertedAt(System::kAlsa, 48000); }

// A server frozen while it plays (SIGSTOP) holds RtAudio's stream lock for
// as long as it stays frozen: Stop still returns at its bound with the window
// idle, and the stream closes once the server thaws.
TEST(PulseWindow, FrozenServerHoldsNeitherStopNorTheWindow)
{
  OwnServer server(System::kPulse);
  ASSERT_TRUE(server.Start());
  WindowOnDevice real;
  TfQuorvox& f = real.f;
  f.TimerTimer(&f);
  f.grpSweepSpeed->SetItemIndex(kNoSweep);
  f.btnStartClick(&f);
  ASSERT_TRUE(RunUntil([&] { return f.btnStart->text() == QStringLiteral("&STOP"); }, 5000));
  RunUntil([] { return false; }, 500);

  server.Freeze();
  RunUntil([] { return false; }, 300);  // the server's buffer runs out; the writer blocks
  QElapsedTimer t;
  t.start();
  f.btnStartClick(&f);
  EXPECT_LT(t.elapsed(), 2500);
  EXPECT_EQ(f.btnStart->text(), QStringLiteral("&Start"));
  EXPECT_TRUE(f.edtF1->isEnabled());

  server.Thaw();
  EXPECT_TRUE(RunUntil([&] { return real.device.StillClosing() == 0; }, 5000));
}

// While Start waits on the open of a frozen server, the person's input
// waits with it and comes after what the open showed; but Exit is never
// dropped: the window closes as soon as the open gives up, with no box.
TEST(PulseWindow, InputWhileAnOpenWaitsComesAfterItButExitClosesWithNoBox)
{
  OwnServer server(System::kPulse);
  ASSERT_TRUE(server.Start());
  server.Freeze();
  const struct {
    const char* pressed;
    bool exits;
  } cases[] = {{"btnExit", true}, {"chkLeft", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pressed);
    WindowOnDevice real;
    TfQuorvox& f = real.f;
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    auto* pressed = f.findChild<QWidget*>(QString::fromLatin1(c.pressed));
    ASSERT_NE(pressed, nullptr);
    bool clicked = false;
    QTimer::singleShot(300, [&] {
      QTest::mouseClick(pressed, Qt::LeftButton);
      clicked = true;
    });
    QElapsedTimer t;
    t.start();
    f.btnStartClick(&f);
    EXPECT_TRUE(clicked);
    EXPECT_GE(t.elapsed(), 1000) << "the open did not wait: the server is not frozen";
    if (c.exits) {
      EXPECT_TRUE(RunUntil([&] { return !f.isVisible(); }, 1000));
      EXPECT_TRUE(real.dialogs.warnings.isEmpty()) << real.dialogs.warnings.join(QLatin1Char(' ')).toStdString();
    } else {
      EXPECT_EQ(real.dialogs.warnings.size(), 1);
      EXPECT_TRUE(f.chkLeft->isChecked()) << "the click came before what the open showed";
      EXPECT_TRUE(RunUntil([&] { return !f.chkLeft->isChecked(); }, 1000));
      EXPECT_TRUE(f.isVisible());
    }
    EXPECT_TRUE(real.dialogs.messages.isEmpty());
  }
  server.Thaw();
}

TEST(RealWindow, NoSoundSystemGivesTheOpenFailureDialog)
{
  const wavetest::NoSoundSystem none;
  ASSERT_TRUE(none.Ready());
  WindowOnDevice real;
  TfQuorvox& f = real.f;
  RecordingDialogs& dialogs = real.dialogs;
  f.btnStartClick(&f);
  EXPECT_EQ(dialogs.warnings, QStringList{QStringLiteral("Error opening waveform audio.\rno device driver present")});
  EXPECT_EQ(f.btnStart->text(), QStringLiteral("&Start"));
}

}  // namespace
