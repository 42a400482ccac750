// The generator alone, with no window: whole runs on a fake device, what it
// played and what the view was told, starts, stops and restarts, and the
// ways a run ends without playing (a refused sweep, a refused open, a hung or
// failing device).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "synth/sine.h"
#include "synth/sweep.h"
#include "tests/engine/expected_sound.h"
#include "tests/engine/fake_device.h"

namespace {

using Calls = std::vector<std::string>;

constexpr int kChunks = 180;  // 45 s of 250 ms chunks

// The slow sweep's plan from F1 by a constant step, one entry per chunk.
std::vector<long double> Plan(modes mode, std::int32_t f1, std::int32_t f2)
{
  // 180 chunks have 179 steps between them, so the last entry lands on F2 but for rounding. From
  // 300 to 3000 Hz the ratio is 10^(1/179), about 1.01295.
  const long double ratio = std::exp(std::log(static_cast<long double>(f2) / f1) / (kChunks - 1));
  // From 300 to 3000 Hz a step is 2700.01 / 179, about 15.08 Hz, and the last entry lands 0.01 Hz
  // beyond F2.
  const long double step = (f2 + 0.01L - f1) / (kChunks - 1);
  std::vector<long double> plan(kChunks);
  plan[0] = f1;
  // Each entry is built from the one before, not from F1 and a power or a multiple. The readings
  // are compared with these values by exact equality, so the rounding has to pile up in the same
  // way.
  for (int k = 1; k < kChunks; ++k)
    plan[k] = mode == modes::linear ? plan[k - 1] + step : plan[k - 1] * ratio;
  return plan;
}

// Checks one run in three ways against the same plan: the samples the device played, the chunks
// that came out silent, and the frequencies and frames the view was given.
TEST(EngineSlowSweep, PlaysItsPlanWithMarkersAndReadingsThatNameTheirChunks)
{
  struct Case {
    const char* name;
    modes mode;
    std::int32_t f1;
    std::int32_t f2;
    bool markers;
    std::vector<int> silent;  // empty: count (and first) only
    std::size_t count;
    int first;  // -1: not checked
  };
  // At a ratio of about 1.01295 a half octave, a factor of 1.414, takes about 26.9 chunks. That is
  // why the silent chunks of the first case lie 27 apart.
  const Case cases[] = {
      {"300 to 3000 Hz log", modes::logarithmic, 300, 3000, true, {15, 42, 69, 96, 123, 150, 177}, 7, 15},
      {"20 to 20000 Hz log", modes::logarithmic, 20, 20000, true, {}, 20, -1},
      // The first step already crosses six bands: one marker for all of them.
      {"20 to 20000 Hz linear", modes::linear, 20, 20000, true, {}, 15, 1},
      {"300 to 3000 Hz log, no markers", modes::logarithmic, 300, 3000, false, {}, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineRig rig;
    Generator& g = rig.generator;
    rig.Settings(speeds::slow, c.mode, std::to_string(c.f1), std::to_string(c.f2), c.markers);
    // Only starts the run. Opening, refilling and closing happen as the host delivers the device's
    // notes, and Deliver without a count goes on until the sweep has ended by itself.
    g.StartOutput();
    rig.host.Deliver();

    // The number after "started" is the speed, 4 for the slow sweep, followed by F1. The run ends
    // with one "closed", without a stop being asked for.
    EXPECT_EQ(rig.view.calls, (Calls{"no marker", "started 4 " + std::to_string(c.f1), "opened", "closed"}));
    EXPECT_FALSE(g.sweep_running);
    EXPECT_EQ(g.hWave_out, 0);
    EXPECT_FALSE(rig.device.IsOpen());
    // The plan is held for the length of a run and given up at its end.
    EXPECT_EQ(g.chunk_freq, nullptr);
    EXPECT_EQ(rig.device.writes, kChunks);
    ASSERT_EQ(rig.device.PlayedFrames(), std::size_t{kChunks} * kChunkFrames);

    // A marker takes the place of the first chunk in a new half-octave band.
    const std::vector<long double> plan = Plan(c.mode, c.f1, c.f2);
    std::vector<ChunkTone> chunks;
    std::vector<int> silent;
    for (int k = 0; k < kChunks; ++k) {
      // The first chunk has no predecessor and so is no marker. In the first case chunk 14 is at
      // about 359.2 Hz and chunk 15 at about 363.8 Hz; the band's edge lies between them, so 15 is
      // silent.
      const bool marker = c.markers && k > 0 && HalfOctaveIndex(plan[k]) != HalfOctaveIndex(plan[k - 1]);
      if (marker)
        silent.push_back(k);
      chunks.push_back(marker ? ChunkTone{kSilent, kSilent} : ChunkTone{plan[k], plan[k]});
    }
    // An empty list means the exact places are not given for this case; the count below is still
    // checked.
    if (!c.silent.empty()) {
      EXPECT_EQ(silent, c.silent);
    }
    EXPECT_EQ(silent.size(), c.count);
    if (c.first >= 0 && !silent.empty()) {
      EXPECT_EQ(silent.front(), c.first);
    }
    // Compares the silence found in the played samples with the places worked out from the plan.
    EXPECT_EQ(SilentChunks(rig.device.played), silent);
    // Phases run on across chunks and stand still through a marker: no click.
    EXPECT_TRUE(SameSamples(rig.device.played, ExpectedStream(chunks, 0.5L, 0.25L)));

    // Each reading holds from the frame where its chunk begins in what was
    // played, and they come in play order.
    ASSERT_EQ(rig.view.markers.size(), silent.size());
    for (std::size_t i = 0; i < silent.size(); ++i) {
      // Frames are counted from the start of the run: with 11025 frames a chunk, a marker at chunk
      // 15 holds from frame 165375.
      EXPECT_EQ(rig.view.markers[i].from, std::int64_t{silent[i]} * kChunkFrames) << i;
      // The plan moves on through a marker, so the reading gives the frequency the silent chunk
      // stands for.
      EXPECT_EQ(rig.view.markers[i].f, plan[static_cast<std::size_t>(silent[i])]) << i;
    }
    // The first chunk's frequency comes with the start; each further chunk's
    // as the one before it is done.
    ASSERT_EQ(rig.view.frequencies.size(), std::size_t{kChunks - 1});
    for (int k = 1; k < kChunks; ++k) {
      // Entry k - 1 belongs to chunk k, as chunk 0 has no reading of its own here.
      EXPECT_EQ(rig.view.frequencies[k - 1].from, std::int64_t{k} * kChunkFrames) << k;
      EXPECT_EQ(rig.view.frequencies[k - 1].f, plan[static_cast<std::size_t>(k)]) << k;
    }
  }
}

TEST(EngineSlowSweep, WithoutMemoryForItsPlanPlaysOneChunkAndEnds)
{
  EngineRig rig;
  // Refuses just the request of the plan's size, 180 long doubles, so the buffers and tables are
  // still granted.
  rig.memory.SetRefusal([](std::size_t bytes) { return bytes == sizeof(long double) * kChunks; });
  rig.Settings(speeds::slow, modes::logarithmic, "300", "3000");
  rig.generator.StartOutput();
  rig.host.Deliver();
  // The run looks like any other to the view: started, opened and closed, with no report of a
  // failed allocation.
  EXPECT_EQ(rig.view.calls, (Calls{"no marker", "started 4 300", "opened", "closed"}));
  // One chunk at F1 and then the end. Left at 0.5 and right at 0.25 differ, so swapped channels
  // would not match.
  EXPECT_TRUE(SameSamples(rig.device.played, ExpectedStream({{300.0L, 300.0L}}, 0.5L, 0.25L)));
  EXPECT_FALSE(rig.device.IsOpen());
}

TEST(EngineSteadyTone, ChunksJoinIntoOneUnbrokenTone)
{
  for (const out_levels level : {out_levels::phase_normal, out_levels::phase_reverse}) {
    SCOPED_TRACE(static_cast<int>(level));
    EngineRig rig;
    Generator& g = rig.generator;
    // Reversed phase is expected as a right table of negative amplitude; the left one is the same
    // in both passes.
    g.SetChannels(level);
    rig.Settings(speeds::no_sweep, modes::logarithmic, "997", "3000");
    g.StartOutput();
    constexpr int kPlayed = 5;  // what one buffer holds, played as one run
    // Delivers one note at a time to stop at exactly five chunks. The ASSERT also ends the test if
    // the queue runs dry, where the loop would otherwise not end.
    while (rig.device.PlayedFrames() < std::size_t{kPlayed} * kChunkFrames)
      ASSERT_EQ(rig.host.Deliver(1), 1);
    g.StopOutput();
    ASSERT_EQ(rig.device.PlayedFrames(), std::size_t{kPlayed} * kChunkFrames);
    EXPECT_FALSE(rig.device.IsOpen());

    auto left = std::make_unique<TSineTable>();
    auto right = std::make_unique<TSineTable>();
    BuildSineTable(left.get(), 0.5L);
    BuildSineTable(right.get(), level == out_levels::phase_reverse ? -0.25L : 0.25L);
    auto one_run = std::make_unique<TBuffer>();
    std::int32_t left_phase = 0;
    std::int32_t right_phase = 0;
    // The expected tone is made in a single fill of 55125 frames per channel, with no joins, so
    // any jump in phase between the played chunks shows up as a difference. The argument after the
    // phase, 0 or 1, picks the channel within the interleaved pairs.
    FillToneSamples(*left, *one_run, 997.0L, left_phase, 0, kPlayed * kChunkFrames);
    FillToneSamples(*right, *one_run, 997.0L, right_phase, 1, kPlayed * kChunkFrames);
    EXPECT_TRUE(SameSamples(rig.device.played,
                            std::vector<audio_sample>(one_run->begin(), one_run->begin() + 2 * kPlayed * kChunkFrames)));

    std::vector<std::int64_t> from;
    for (const RecordingView::Reading& r : rig.view.frequencies) {
      EXPECT_EQ(r.f, 997.0L);
      from.push_back(r.from);
    }
    // Five chunks but three readings: the open writes two chunks, and each of the three done notes
    // after it brings one reading and one more chunk.
    EXPECT_EQ(from, (std::vector<std::int64_t>{kChunkFrames, 2 * kChunkFrames, 3 * kChunkFrames}));
  }
}

TEST(EngineLevels, ALevelChangeRestartsARunningToneWithTheNewTable)
{
  EngineRig rig;
  Generator& g = rig.generator;
  rig.Settings(speeds::no_sweep, modes::logarithmic, "1000", "3000");
  g.StartOutput();
  ASSERT_EQ(rig.host.Deliver(1), 1);  // opened: two chunks play
  g.left_amplitude = 0.125L;
  // While a run is on, this closes it and starts another within the call; the new device's open is
  // then still to be delivered.
  g.LevelsSettled();
  ASSERT_EQ(rig.host.Deliver(1), 1);  // the new run opened: two more
  g.StopOutput();
  EXPECT_EQ(rig.view.calls, (Calls{"no marker", "started 7 1000", "opened", "closed", "no marker", "started 7 1000",
                                   "opened", "closed"}));
  // The two runs are expected back to back: two chunks with the left at 0.5, then two with it at
  // 0.125. The right keeps 0.25 in both.
  std::vector<audio_sample> expected = ExpectedStream({{1000.0L, 1000.0L}, {1000.0L, 1000.0L}}, 0.5L, 0.25L);
  const std::vector<audio_sample> after = ExpectedStream({{1000.0L, 1000.0L}, {1000.0L, 1000.0L}}, 0.125L, 0.25L);
  expected.insert(expected.end(), after.begin(), after.end());
  EXPECT_TRUE(SameSamples(rig.device.played, expected));

  // Idle, a change waits for the next start.
  g.right_amplitude = 0.0625L;
  g.LevelsSettled();
  // Still the two opens from before: with no run to restart, the new level opens nothing.
  EXPECT_EQ(rig.device.opens, 2);
  // Forgets the earlier runs, so that the third is compared alone.
  rig.device.played.clear();
  g.StartOutput();
  ASSERT_EQ(rig.host.Deliver(1), 1);
  g.StopOutput();
  EXPECT_TRUE(SameSamples(rig.device.played,
                          ExpectedStream({{1000.0L, 1000.0L}, {1000.0L, 1000.0L}}, 0.125L, 0.0625L)));
}

TEST(EngineLooped, OneEndlessHeaderPlaysUntilAStopOrAFailure)
{
  struct Case {
    speeds speed;
    std::uint32_t bytes;  // one pass of the loop
  };
  // A frame is 4 bytes, two channels of 16 bits. Fast smooth loops over 1333 * 43 = 57319 frames,
  // a little less than the 57330 of the other two.
  const Case cases[] = {
      {speeds::fast_stepped, 57330u * 4}, {speeds::fast_smooth, 1333u * 43 * 4}, {speeds::white, 57330u * 4}};
  for (const Case& c : cases) {
    for (const bool fails : {false, true}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(c.speed)) + (fails ? ", device fails" : ", stopped"));
      EngineRig rig;
      Generator& g = rig.generator;
      rig.Settings(c.speed, modes::logarithmic, "300", "3000");
      g.StartOutput();
      // Returns although the loop is endless: the single header stays queued, and the fake device
      // records one pass of it.
      rig.host.Deliver();
      EXPECT_EQ(rig.device.writes, 1);
      EXPECT_EQ(rig.device.Queued(), 1u);
      // A sample is 2 bytes, so twice the number of samples is the number of bytes in one pass.
      EXPECT_EQ(rig.device.played.size() * 2, c.bytes);
      EXPECT_EQ(g.p_wave_hdr1->dwLoops, kEndlessLoops);
      EXPECT_TRUE(LoopsOnItself(*g.p_wave_hdr1));
      if (fails) {
        rig.device.Fail(MMSYSERR_NODRIVER);
        rig.host.Deliver();
      } else {
        g.StopOutput();
      }
      // A stop ends with "closed". A failure is told last, with its code, and MMSYSERR_NODRIVER is
      // 6.
      EXPECT_EQ(rig.view.calls.back(), fails ? "device stopped 6" : "closed");
      EXPECT_FALSE(g.sweep_running);
      EXPECT_FALSE(rig.device.IsOpen());
      EXPECT_EQ(rig.host.Pending(), 0u);
    }
  }
}

TEST(EngineRun, StartStopAndRestartTellTheViewInOrder)
{
  // At the stepped pace the device holds its buffers until told to play one, so a run can be
  // looked at with both still queued.
  EngineRig rig(FakeWaveOut::Pace::stepped);
  Generator& g = rig.generator;
  rig.Settings(speeds::slow, modes::logarithmic, "300", "3000");
  g.StartOutput();
  // The start is told at once, but "opened" has to wait until the device's note is delivered.
  EXPECT_EQ(rig.view.calls, (Calls{"no marker", "started 4 300"}));
  EXPECT_TRUE(g.sweep_running);
  rig.host.Deliver();
  EXPECT_EQ(rig.device.Queued(), 2u);

  // A restart reads the settings anew.
  rig.Settings(speeds::slow, modes::logarithmic, "500", "3000");
  g.RestartIfRunning();
  rig.host.Deliver();
  // The restart tells a full close before the new start, and the new F1 of 500 shows that the
  // fields were read again.
  EXPECT_EQ(rig.view.calls, (Calls{"no marker", "started 4 300", "opened", "closed", "no marker", "started 4 500",
                                   "opened"}));
  EXPECT_EQ(rig.device.opens, 2);
  EXPECT_EQ(rig.device.Queued(), 2u);

  rig.view.Clear();
  g.StopOutput();
  // Told before StopOutput returns, with no further delivery needed.
  EXPECT_EQ(rig.view.calls, (Calls{"closed"}));
  EXPECT_TRUE(rig.host.last_wait_met);
  EXPECT_FALSE(g.sweep_running);
  EXPECT_EQ(g.hWave_out, 0);
  EXPECT_FALSE(rig.device.IsOpen());
  EXPECT_EQ(rig.host.Pending(), 0u);

  // Idle: neither a restart nor a stop does anything.
  const int waits = rig.host.waits;
  g.RestartIfRunning();
  g.StopOutput();
  EXPECT_EQ(rig.device.opens, 2);
  // An idle stop must not enter the wait for a close, as no device would answer it.
  EXPECT_EQ(rig.host.waits, waits);
  EXPECT_EQ(rig.view.calls, (Calls{"closed"}));
}

TEST(EngineRun, StopBeforeTheDeviceReportsOpenWritesNothing)
{
  EngineRig rig(FakeWaveOut::Pace::stepped);
  Generator& g = rig.generator;
  rig.Settings(speeds::slow, modes::logarithmic, "300", "3000");
  g.StartOutput();
  g.StopOutput();  // the open notification is still queued
  EXPECT_EQ(rig.view.calls, (Calls{"no marker", "started 4 300", "closed"}));
  EXPECT_TRUE(rig.host.last_wait_met);
  // Buffers are written when the open is reported, and by then this run was already over.
  EXPECT_EQ(rig.device.writes, 0);
  EXPECT_FALSE(rig.device.IsOpen());
  EXPECT_FALSE(g.sweep_running);
  // Delivers whatever is left of the stopped run; the unchanged count of three shows that the view
  // hears nothing of it.
  rig.host.Deliver();
  EXPECT_EQ(rig.view.calls.size(), 3u);
}

TEST(EngineRun, AStopGivesUpOnADeviceThatKeepsItsBuffers)
{
  EngineRig rig(FakeWaveOut::Pace::stepped);
  Generator& g = rig.generator;
  rig.Settings(speeds::slow, modes::logarithmic, "300", "3000");
  g.StartOutput();
  rig.host.Deliver();
  rig.device.keeps_buffers = true;
  rig.view.Clear();

  g.StopOutput();
  EXPECT_FALSE(rig.host.last_wait_met);
  // The wait has a limit, so a hung device cannot hold the caller for ever.
  EXPECT_GT(rig.host.last_wait_ms, 0);
  // The view is told of a close although the device is still open, so from its side the run is
  // over.
  EXPECT_EQ(rig.view.calls, (Calls{"closed"}));
  EXPECT_FALSE(g.sweep_running);
  EXPECT_EQ(g.hWave_out, 0);
  EXPECT_TRUE(rig.device.IsOpen());  // it refused the close

  // Still hung at the next start: the device is busy.
  g.StartOutput();
  // 4 is MMSYSERR_ALLOCATED. The start fails at the open, so there is no "started", and the
  // refused run leaves nothing running.
  EXPECT_EQ(rig.view.calls, (Calls{"closed", "no marker", "open failure 4"}));
  EXPECT_FALSE(g.sweep_running);

  // It lets go late; its notes name a device the generator no longer holds.
  rig.device.LetGo();
  rig.host.Deliver();
  EXPECT_EQ(rig.view.calls.size(), 3u);
  // The buffers that came back late were not refilled; these are the two writes of the first run.
  EXPECT_EQ(rig.device.writes, 2);

  // The next start closes it for good and plays.
  g.StartOutput();
  rig.host.Deliver();
  EXPECT_EQ(rig.view.calls, (Calls{"closed", "no marker", "open failure 4", "no marker", "started 4 300", "opened"}));
  EXPECT_EQ(rig.device.Queued(), 2u);
  // The handle of the device that would not close was kept aside; 0 means none is left to close.
  EXPECT_EQ(g.abandoned_out, 0);
}

TEST(EngineRun, ADeviceFailureEndsTheRunAndIsToldOnceAfterTheClose)
{
  struct Case {
    const char* name;
    int played_first;  // chunks played before the failure; their refills are refused
    bool during_stop;  // the failure comes while a stop waits for the close
    MMRESULT code;
    std::string told;
  };
  // Code 6 is MMSYSERR_NODRIVER and 7 is MMSYSERR_NOMEM. A failure that brings code 0, which would
  // read as no error, is told as 1, the general error.
  const Case cases[] = {
      {"both chunks queued", 0, false, MMSYSERR_NODRIVER, "device stopped 6"},
      {"one refill refused", 1, false, MMSYSERR_NODRIVER, "device stopped 6"},
      {"nothing left queued", 2, false, MMSYSERR_NODRIVER, "device stopped 6"},
      {"no code", 0, false, 0, "device stopped 1"},
      {"during a stop", 0, true, MMSYSERR_NOMEM, "device stopped 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineRig rig(FakeWaveOut::Pace::stepped);
    Generator& g = rig.generator;
    rig.Settings(speeds::slow, modes::logarithmic, "300", "3000");
    g.StartOutput();
    rig.host.Deliver();
    // The done notes of these chunks stay queued until after the failure, so their refills are
    // asked of a device that has already failed.
    for (int i = 0; i < c.played_first; ++i)
      ASSERT_TRUE(rig.device.PlayNext());
    rig.view.Clear();
    if (c.during_stop) {
      // Runs inside StopOutput, while it waits for the close, so the failure arrives in the middle
      // of the stop.
      rig.host.on_wait = [&] { rig.device.Fail(c.code); };
      g.StopOutput();
    } else {
      rig.device.Fail(c.code);
    }
    rig.host.Deliver();
    // The order is the rule here: the close first, then the reason, and the reason once, however
    // many refills were refused.
    EXPECT_EQ(rig.view.calls, (Calls{"closed", c.told}));
    EXPECT_FALSE(g.sweep_running);
    EXPECT_EQ(g.hWave_out, 0);
    EXPECT_FALSE(rig.device.IsOpen());
    // Just the two writes after the open; none of the refused refills counts.
    EXPECT_EQ(rig.device.writes, 2);
    EXPECT_EQ(rig.host.Pending(), 0u);

    // Nothing of it lingers into the next run.
    rig.host.on_wait = nullptr;
    rig.view.Clear();
    // The same generator and device start again at once, and the list below holds no second report
    // of the old failure.
    g.StartOutput();
    rig.host.Deliver();
    g.StopOutput();
    EXPECT_EQ(rig.view.calls, (Calls{"no marker", "started 4 300", "opened", "closed"}));
  }
}

TEST(EngineRun, ARefusedOpenIsToldWithItsCode)
{
  for (const MMRESULT code : {MMSYSERR_NODRIVER, MMSYSERR_ALLOCATED, MMSYSERR_ERROR}) {
    SCOPED_TRACE(code);
    EngineRig rig;
    Generator& g = rig.generator;
    rig.device.refuse_open = code;
    rig.Settings(speeds::white, modes::logarithmic, "300", "3000");
    g.StartOutput();
    rig.host.Deliver();
    // No "started" and no "closed": a run whose open was refused never began for the view, so
    // there is nothing to end.
    EXPECT_EQ(rig.view.calls, (Calls{"no marker", "open failure " + std::to_string(code)}));
    EXPECT_FALSE(g.sweep_running);
    EXPECT_EQ(g.hWave_out, 0);
    g.StopOutput();
    // The stop finds no run and returns without waiting for a close.
    EXPECT_EQ(rig.host.waits, 0);
  }
}

// Texts that are no 32-bit whole number read as 150 and 300 silently;
// values only stop a start where the sound would be undefined.
TEST(EngineRun, StartRefusesOnlyALogarithmicSweepWithoutPositiveEnds)
{
  // A row with a refusal is checked for its text alone; its f_min and f_max are not looked at and
  // stand as 0.
  struct Case {
    speeds speed;
    modes mode;
    const char* f1;
    const char* f2;
    const char* refusal;  // null: it plays from these ends
    std::int32_t f_min;
    std::int32_t f_max;
  };
  const char* const kF1Zero = "F1 is 0 Hz. A logarithmic sweep needs F1 and F2 above 0 Hz; nothing was started.";
  const modes log = modes::logarithmic;
  const modes lin = modes::linear;
  // 3000000000 is above 2147483647 and so no 32-bit number. When both ends are bad, F1 is the one
  // named. A sweep may run downwards, as from 99999 to 300 Hz, and a hidden field does not stop a
  // start whatever it holds.
  const Case cases[] = {
      {speeds::fast_smooth, log, "abc", "3000", nullptr, 150, 3000},
      {speeds::fast_smooth, log, "12.5", "3000", nullptr, 150, 3000},
      {speeds::fast_stepped, log, "3000000000", "3000", nullptr, 150, 3000},
      {speeds::slow, log, "99999", "abc", nullptr, 99999, 300},
      {speeds::slow, log, "0", "3000", kF1Zero, 0, 0},
      {speeds::manual, log, "300", "-5",
       "F2 is -5 Hz. A logarithmic sweep needs F1 and F2 above 0 Hz; nothing was started.", 0, 0},
      {speeds::fast_stepped, log, "-5", "0",
       "F1 is -5 Hz. A logarithmic sweep needs F1 and F2 above 0 Hz; nothing was started.", 0, 0},
      {speeds::fast_smooth, log, "0", "0", kF1Zero, 0, 0},
      {speeds::slow, lin, "0", "3000", nullptr, 0, 3000},
      {speeds::manual, lin, "-5", "300", nullptr, -5, 300},
      {speeds::fast_smooth, lin, "0", "-5", nullptr, 0, -5},
      {speeds::white, log, "-5", "0", nullptr, -5, 0},            // both fields hidden
      {speeds::no_sweep, log, "300", "0", nullptr, 300, 0},        // F2 hidden
      {speeds::no_sweep, log, "0", "3000000000", nullptr, 0, 300},  // a steady 0 Hz: silence
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.speed)) + " " + std::to_string(static_cast<int>(c.mode)) +
                 " F1 '" + c.f1 + "' F2 '" + c.f2 + "'");
    EngineRig rig(FakeWaveOut::Pace::stepped);
    rig.Settings(c.speed, c.mode, c.f1, c.f2);
    rig.generator.StartOutput();
    if (c.refusal) {
      // The refusal is all the view hears: it comes before the marker label is reset and before
      // the device is touched.
      EXPECT_EQ(rig.view.calls, (Calls{std::string("refusal ") + c.refusal}));
      EXPECT_EQ(rig.device.opens, 0);
      EXPECT_FALSE(rig.generator.sweep_running);
      continue;
    }
    EXPECT_EQ(rig.device.opens, 1);
    EXPECT_TRUE(rig.generator.sweep_running);
    EXPECT_EQ(rig.generator.f_min, c.f_min);
    EXPECT_EQ(rig.generator.f_max, c.f_max);
    rig.host.Deliver();
    // Playing these ends must at least reach the device; what it sounds like is not checked here.
    EXPECT_GT(rig.device.writes, 0);
    rig.generator.StopOutput();
    EXPECT_FALSE(rig.generator.sweep_running);
  }
}

TEST(EngineRun, WithoutItsBuffersNothingStarts)
{
  EngineRig rig;
  Generator& g = rig.generator;
  // The rig's generator already has its buffers, so they are released first and created again
  // under the refusal.
  g.ReleaseGenerator();
  // Refuses by size, so that the sample buffers are missing while requests of other sizes go
  // through.
  rig.memory.SetRefusal([](std::size_t bytes) { return bytes == sizeof(TBuffer); });
  g.CreateGenerator();
  rig.Settings(speeds::slow, modes::logarithmic, "300", "3000");
  g.StartOutput();
  // The failed allocation is told at creation, and the start then reports the missing memory and
  // goes no further.
  EXPECT_EQ(rig.view.calls, (Calls{"allocation 0", "memory missing"}));
  EXPECT_EQ(rig.device.opens, 0);
}

}  // namespace
