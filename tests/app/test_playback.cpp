// Start, stop and the streamed refill, end to end on the simulated device.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>

#include <cmath>
#include <memory>

#include "synth/sine.h"
#include "tests/app/playback_support.h"

namespace {

// Plays a whole slow sweep with the given settings and waits for its end.
void PlaySlowSweep(WindowFixture& w, int rangeItem, int modeItem, bool markers)
{
  TfQuorvox& f = OpenSettled(w);
  f.gbFrequencyRange->SetItemIndex(rangeItem);
  f.grpSweepMode->SetItemIndex(modeItem);
  // The speed is chosen before the markers because the marker box is enabled only at the slow
  // speed, the order a user would have to follow.
  f.grpSweepSpeed->SetItemIndex(kSlow);
  f.chkOctaveMarker->setChecked(markers);
  f.btnStartClick(&f);
  // Both conditions are awaited because the device can be closed while its close notification is
  // still queued, and the window is idle only after handling it.
  ASSERT_TRUE(RunUntil([&] { return !w.device.IsOpen() && !w.Probe().Playing(); }));
}

TEST(Playback, SlowSweepRunsItsCourseAndEndsByItself)
{
  WindowFixture w;
  PlaySlowSweep(w, kSpeech, kLog, false);
  TfQuorvox& f = *w.window;
  Generator& g = w.EngineState();
  // A slow sweep is 180 chunks long, each written once, so the frames played and the number of
  // writes must agree.
  EXPECT_EQ(w.device.PlayedFrames(), 180u * kChunkFrames);
  EXPECT_EQ(w.device.counts().writes, 180);
  EXPECT_EQ(w.device.counts().violations, 0) << w.device.ViolationLog().join(QLatin1Char('\n')).toStdString();
  EXPECT_FALSE(g.sweep_running);
  EXPECT_EQ(g.hWave_out, 0);
  EXPECT_EQ(g.chunk_freq, nullptr);
  EXPECT_EQ(f.btnStart->text(), QStringLiteral("&Start"));
  EXPECT_FALSE(f.lblFnow->isVisibleTo(&f));
  EXPECT_TRUE(f.edtF1->isEnabled());
  EXPECT_TRUE(f.grpChannels->isEnabled());
  EXPECT_TRUE(f.chkOctaveMarker->isEnabled());  // the slow speed is still chosen
  // Marker chunks are the silent ones. With the box unchecked there must be none, and the marker
  // label below keeps its bare heading.
  EXPECT_TRUE(SilentChunks(w.device).empty());
  EXPECT_EQ(f.lblLastMarker->text(), QStringLiteral("Last at:"));
  EXPECT_TRUE(w.dialogs.messages.isEmpty());
}

// With markers on, a chunk is replaced by silence at each half octave. The sweep must keep its 180
// chunks, so markers take the place of sound and add no time.
TEST(Playback, HalfOctaveMarkers)
{
  struct Case {
    const char* name;
    int range;
    int mode;
    std::vector<int> silent;  // chunks counted from 1; empty: count only
    std::size_t count;
  };
  // Speech spans a factor of 10, about 6.6 half octaves, and 180 / 6.6 gives the spacing of 27
  // chunks. Wide spans a factor of 1000, about 19.9 half octaves, hence 20 markers on the log
  // sweep.
  const Case cases[] = {
      {"speech log", kSpeech, kLog, {16, 43, 70, 97, 124, 151, 178}, 7},
      {"wide log", kWide, kLog, {}, 20},
      {"wide linear", kWide, kLinear, {}, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowFixture w;
    PlaySlowSweep(w, c.range, c.mode, true);
    EXPECT_EQ(w.device.PlayedFrames(), 180u * kChunkFrames);
    const std::vector<int> silent = SilentChunks(w.device);
    EXPECT_EQ(silent.size(), c.count);
    if (!c.silent.empty()) {
      EXPECT_EQ(silent, c.silent);
    }
    // A linear wide sweep climbs (20000 - 20) / 180 = 111 Hz a chunk, so the second chunk is
    // already near 131 Hz, over five half octaves above 20 Hz. Several half octaves share one
    // marker there, so it comes at chunk 2 and the total is 15, not 20.
    if (c.mode == kLinear) {
      // front() needs a non-empty vector, hence the ASSERT.
      ASSERT_FALSE(silent.empty());
      EXPECT_EQ(silent.front(), 2);
    }
  }
}

TEST(Playback, FirstMarkerNamesTheFrequencyItReplaced)
{
  // Stop right after the first marker chunk has been written.
  WindowFixture w(SimWaveOut::Pace::Stepped);
  TfQuorvox& f = OpenSettled(w);
  f.grpSweepSpeed->SetItemIndex(kSlow);
  f.chkOctaveMarker->setChecked(true);
  f.btnStartClick(&f);
  ASSERT_TRUE(RunUntil([&] { return w.device.Queued() == 2; }));
  // Chunk 16 is the first silent one in the speech log row of HalfOctaveMarkers. Playing one
  // buffer at a time stops the sweep exactly there.
  while (w.device.counts().writes < 16) {
    // The count is taken before the buffer is played, so a refill that follows at once is still
    // seen as an increase.
    const int before = w.device.counts().writes;
    ASSERT_TRUE(w.device.PlayNext());
    ASSERT_TRUE(RunUntil([&] { return w.device.counts().writes > before; }));
  }
  // Fifteen of 180 chunks precede the marker, so the log sweep has reached 300 * 10^(15/180),
  // about 364 Hz.
  EXPECT_EQ(f.lblLastMarker->text(), QStringLiteral("Last at:\r364 Hz"));
  f.btnStartClick(&f);
  EXPECT_FALSE(w.Probe().Playing());
  EXPECT_EQ(f.btnStart->text(), QStringLiteral("&Start"));
}

// These speeds play one prepared buffer over and over, so there is one write for the whole run and
// no refill.
TEST(Playback, LoopedSpeedsWriteOneEndlessHeader)
{
  // A frame is two 16-bit samples, 4 bytes. The smooth sweep's buffer holds 1333 * 43 = 57319
  // frames, slightly fewer than the 57330 of the other two.
  const std::pair<int, std::uint32_t> cases[] = {
      {kFastStepped, 57330u * 4}, {kFastSmooth, 1333u * 43 * 4}, {kWhite, 57330u * 4}};
  for (auto [item, bytes] : cases) {
    SCOPED_TRACE(item);
    WindowFixture w;
    TfQuorvox& f = OpenSettled(w);
    f.grpSweepSpeed->SetItemIndex(item);
    f.btnStartClick(&f);
    ASSERT_TRUE(RunUntil([&] { return w.device.counts().writes == 1; }));
    const WAVEHDR* h = w.EngineState().p_wave_hdr1;
    EXPECT_EQ(h->dwBufferLength, bytes);
    // Begin and end flags on the same header make the device repeat that one buffer; the loop
    // count below is the largest the field can hold.
    EXPECT_EQ(h->dwFlags & (WHDR_BEGINLOOP | WHDR_ENDLOOP), WHDR_BEGINLOOP | WHDR_ENDLOOP);
    EXPECT_EQ(h->dwLoops, 0xFFFFFFFFu);
    // The second header has length 0, as a looped run has no use for it.
    EXPECT_EQ(w.EngineState().p_wave_hdr2->dwBufferLength, 0u);
    EXPECT_EQ(f.btnStart->text(), QStringLiteral("&STOP"));
    EXPECT_FALSE(f.lblFnow->isVisibleTo(&f) && f.lblFnow->text().endsWith(QLatin1String(" Hz")));
    f.btnStartClick(&f);  // stop: returns once the device has closed
    EXPECT_FALSE(w.device.IsOpen());
    EXPECT_EQ(f.btnStart->text(), QStringLiteral("&Start"));
    EXPECT_EQ(w.device.counts().writes, 1);
    EXPECT_EQ(w.device.counts().violations, 0) << w.device.ViolationLog().join(QLatin1Char('\n')).toStdString();
  }
}

TEST(Playback, SteadyToneRunsOnWithoutABreak)
{
  WindowFixture w(SimWaveOut::Pace::Stepped);
  TfQuorvox& f = OpenSettled(w);
  f.grpSweepSpeed->SetItemIndex(kNoSweep);
  f.edtF1->setText(QStringLiteral("997"));
  f.btnStartClick(&f);
  ASSERT_TRUE(RunUntil([&] { return w.device.Queued() == 2; }));
  // Each played chunk must be replaced before the next is played, so the queue is back at two
  // every time and the tone crosses six chunk boundaries or ends without running dry.
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(w.device.PlayNext());
    ASSERT_TRUE(RunUntil([&] { return w.device.Queued() == 2; }));
  }
  f.btnStartClick(&f);
  // The two chunks still queued at the stop do not count as played, so exactly six are compared.
  ASSERT_EQ(w.device.PlayedFrames(), 6u * kChunkFrames);

  // One uninterrupted tone from phase 0 at the window's own amplitude.
  auto table = std::make_unique<TSineTable>();
  // The amplitude is that of the start-up level of -12 dB: 10^(-12/20), about 0.251 of full scale.
  BuildSineTable(table.get(), std::pow(10.0L, -12.0L / 20.0L));
  auto expected = std::make_unique<TBuffer>();
  // The phase lives outside the loop so that each expected chunk goes on where the last one ended.
  // A tone that began anew at a chunk's start would differ from it.
  std::int32_t phase = 0;
  for (int chunk = 0; chunk < 6; ++chunk) {
    FillToneSamples(*table, *expected, 997.0L, phase, 0, kChunkFrames);
    for (int i = 0; i < kChunkFrames; ++i) {
      // Samples are interleaved, left then right, so frame i of a chunk starts at twice its frame
      // number counted from the start of the run.
      const std::size_t at = (static_cast<std::size_t>(chunk) * kChunkFrames + i) * 2;
      ASSERT_EQ(w.device.Played()[at], (*expected)[2 * i]) << "chunk " << chunk << " frame " << i;
      // The right channel is compared with the left sample too, as both channels play the same
      // tone at the same level.
      ASSERT_EQ(w.device.Played()[at + 1], (*expected)[2 * i]) << "chunk " << chunk << " frame " << i;
    }
  }
}

TEST(Playback, RestartBeginsAgainAtF1)
{
  WindowFixture w(SimWaveOut::Pace::Stepped);
  TfQuorvox& f = OpenSettled(w);
  f.grpSweepSpeed->SetItemIndex(kSlow);
  f.btnStartClick(&f);
  ASSERT_TRUE(RunUntil([&] { return w.device.Queued() == 2; }));
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(w.device.PlayNext());
    ASSERT_TRUE(RunUntil([&] { return w.device.Queued() == 2; }));
  }
  // Confirms that the sweep has moved on from F1; otherwise finding it at 300 Hz after the restart
  // would prove nothing.
  EXPECT_GT(w.EngineState().fl, 300.0L);
  w.EngineState().RestartIfRunning();
  ASSERT_TRUE(RunUntil([&] { return w.device.Queued() == 2; }));
  EXPECT_TRUE(w.Probe().Playing());
  // The first run had written 2 + 5 = 7 buffers, so a count of 2 shows that the restart began
  // counting afresh.
  EXPECT_EQ(w.EngineState().buffers_written, 2);
  EXPECT_EQ(w.device.counts().opens, 2);
  EXPECT_EQ(f.lblFnow->text(), QStringLiteral("300 Hz"));
  f.btnStartClick(&f);
}

// Which ends a start refuses is the engine's (EngineRun); the window shows
// the refusal in a box and stays idle.
TEST(Playback, ARefusedStartIsABoxAndTheWindowStaysIdle)
{
  WindowFixture w(SimWaveOut::Pace::Stepped);
  TfQuorvox& f = OpenSettled(w);
  f.grpSweepSpeed->SetItemIndex(kSlow);
  f.edtF1->setText(QStringLiteral("0"));
  // Messages from opening and editing are dropped, so the comparison below sees only what the
  // start says.
  w.dialogs.messages.clear();
  f.btnStartClick(&f);
  EXPECT_EQ(w.dialogs.messages,
            QStringList{QStringLiteral("F1 is 0 Hz. A logarithmic sweep needs F1 and F2 above 0 Hz; nothing was started.")});
  // The refusal comes before the device is touched.
  EXPECT_EQ(w.device.counts().opens, 0);
  EXPECT_EQ(f.btnStart->text(), QStringLiteral("&Start"));
  EXPECT_TRUE(f.edtF1->isEnabled());
}

TEST(Playback, OpenFailuresAreToldInWords)
{
  // The sample rate is formatted with the user's locale, so the expected text is built the same
  // way and the test passes where the decimal sign is a comma.
  const std::pair<MMRESULT, QString> cases[] = {
      {WAVERR_BADFORMAT, QStringLiteral("Sorry, your sound card does not support\r\nstereo, 16-bit, ") +
                             QLocale().toString(44.1) + QStringLiteral("KHz audio")},
      {MMSYSERR_ALLOCATED, QStringLiteral("Error opening waveform audio.\rdevice already allocated")},
      {MMSYSERR_NODRIVER, QStringLiteral("Error opening waveform audio.\rno device driver present")},
  };
  for (const auto& [code, text] : cases) {
    // A new fixture for each code keeps a refusal and its warning from reaching the next case.
    WindowFixture w;
    TfQuorvox& f = OpenSettled(w);
    w.device.RefuseOpen(code);
    f.btnStartClick(&f);
    EXPECT_EQ(w.dialogs.warnings, QStringList{text});
    EXPECT_FALSE(w.Probe().Playing());
    EXPECT_EQ(w.EngineState().hWave_out, 0);
    EXPECT_EQ(f.btnStart->text(), QStringLiteral("&Start"));
    EXPECT_TRUE(f.edtF1->isEnabled());
  }
}

// What a stop does with a device that keeps its buffers is the engine's
// (EngineRun); in the window the wait on its loop ends at its bound and
// leaves the window idle.
TEST(Playback, AStopOnADeviceThatKeepsItsBuffersReturnsAtItsBoundIdle)
{
  WindowFixture w(SimWaveOut::Pace::Stepped);
  TfQuorvox& f = OpenSettled(w);
  f.grpSweepSpeed->SetItemIndex(kNoSweep);
  f.btnStartClick(&f);
  ASSERT_TRUE(RunUntil([&] { return w.device.Queued() == 2; }));
  w.device.KeepBuffers(true);
  QElapsedTimer t;
  t.start();
  f.btnStartClick(&f);
  // The device will not return its buffers, so only the stop's own time limit can end the wait.
  EXPECT_LT(t.elapsed(), 3000);
  EXPECT_EQ(f.btnStart->text(), QStringLiteral("&Start"));
  EXPECT_TRUE(f.edtF1->isEnabled());
}

TEST(Playback, ADeviceThatVanishesEndsTheRunCleanly)
{
  WindowFixture w(SimWaveOut::Pace::Stepped);
  TfQuorvox& f = OpenSettled(w);
  f.grpSweepSpeed->SetItemIndex(kSlow);
  f.btnStartClick(&f);
  ASSERT_TRUE(RunUntil([&] { return w.device.Queued() == 2; }));
  w.device.Vanish();
  // The loss reaches the window through the event loop, so the test waits for the message before
  // it looks at the state.
  ASSERT_TRUE(RunUntil([&] { return !w.dialogs.messages.isEmpty(); }));
  EXPECT_FALSE(w.Probe().Playing());
  EXPECT_EQ(w.EngineState().hWave_out, 0);
  EXPECT_EQ(f.btnStart->text(), QStringLiteral("&Start"));
  EXPECT_TRUE(w.dialogs.messages.front().startsWith(QLatin1String("The sound device stopped working")));
}

TEST(Playback, AStopWithAFailurePendingIsQuickAndToldOnce)
{
  WindowFixture w(SimWaveOut::Pace::Stepped);
  TfQuorvox& f = OpenSettled(w);
  f.grpSweepSpeed->SetItemIndex(kNoSweep);
  f.btnStartClick(&f);
  ASSERT_TRUE(RunUntil([&] { return w.device.Queued() == 2; }));
  w.device.Vanish();  // its notification waits in the queue
  QElapsedTimer t;
  t.start();
  // No events are run between the loss and this click, so the stop meets the failure while its
  // notification is still pending.
  f.btnStartClick(&f);
  EXPECT_LT(t.elapsed(), 1000);
  EXPECT_EQ(w.EngineState().hWave_out, 0);
  EXPECT_EQ(f.btnStart->text(), QStringLiteral("&Start"));
  // The condition is never true: this simply runs the event loop for 50 ms, so that a second
  // message would have time to appear.
  RunUntil([] { return false; }, 50);
  EXPECT_EQ(w.dialogs.messages.size(), 1);
}

TEST(Playback, ClosingJustAfterASweepEndedWaitsForTheDevice)
{
  // The sweep has ended and the device reported closed, but its close
  // notification is still queued when the window goes.
  WindowFixture w;
  TfQuorvox& f = OpenSettled(w);
  f.grpSweepSpeed->SetItemIndex(kSlow);
  f.btnStartClick(&f);
  // Unlike PlaySlowSweep, this waits for the device alone and not for the window to become idle,
  // which leaves the notification pending.
  ASSERT_TRUE(RunUntil([&] { return !w.device.IsOpen(); }));
  w.window.reset();
  EXPECT_EQ(w.memory.LiveBlocks(), 0);
}

TEST(Playback, NothingIsQueuedAfterShutoff)
{
  WindowFixture w(SimWaveOut::Pace::Stepped);
  TfQuorvox& f = OpenSettled(w);
  f.grpSweepSpeed->SetItemIndex(kSlow);
  f.btnStartClick(&f);
  ASSERT_TRUE(RunUntil([&] { return w.device.Queued() == 2; }));
  Generator& g = w.EngineState();
  // Set by hand while the run is still up, so that QueueChunk is tested on this flag alone, with
  // valid buffers and an open device.
  g.shutoff = true;
  const int written = g.buffers_written;
  const long double last = g.last_f;
  const audio_sample first = (*g.p_buffer1)[0];
  (*g.p_buffer1)[0] = 1234;
  // A refused chunk must leave everything as it was: the count, the last frequency and the buffer,
  // where the 1234 written above would be lost if the chunk were filled.
  g.QueueChunk(g.p_wave_hdr1);
  EXPECT_EQ(g.buffers_written, written);
  EXPECT_EQ(g.last_f, last);
  EXPECT_EQ((*g.p_buffer1)[0], 1234);
  (*g.p_buffer1)[0] = first;
  // The sample and the flag are put back so that the last click goes through an ordinary stop.
  g.shutoff = false;
  f.btnStartClick(&f);
}

TEST(Playback, StartWithMissingMemoryStaysIdle)
{
  WindowFixture w;
  // Only requests of exactly a TBuffer's size fail. The refusal is set before the window opens, so
  // it covers allocations made while opening as well as at the start.
  w.memory.SetRefusal([](std::size_t bytes) { return bytes == sizeof(TBuffer); });
  TfQuorvox& f = OpenSettled(w);
  // Whatever was said while opening is cleared, so the single message counted below belongs to the
  // start.
  w.dialogs.messages.clear();
  f.btnStartClick(&f);
  EXPECT_EQ(w.dialogs.messages.size(), 1);
  EXPECT_EQ(w.device.counts().opens, 0);
  EXPECT_FALSE(w.Probe().Playing());
}

}  // namespace
