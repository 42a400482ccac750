// The device rules the window relies on, on the simulated device, and the
// simulated device's own powers: stepping, recording, faults, misuse counts.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "devices/waveout_sim.h"
#include "tests/app/test_waveout_support.h"

namespace {

using namespace wavetest;

// Samples are joined in the order given, and a buffer named twice is added twice, so a test can
// spell out repeated loop passes and compare the whole of Played() at once.
std::vector<std::int16_t> Concat(std::initializer_list<const Buffer*> parts)
{
  std::vector<std::int16_t> v;
  for (const Buffer* b : parts)
    v.insert(v.end(), b->samples.begin(), b->samples.end());
  return v;
}

// An open simulated device with its log and a few noise-filled buffers.
struct SimFixture {
  explicit SimFixture(SimWaveOut::Pace pace = SimWaveOut::Pace::AtOnce) : sim(pace)
  {
    Noise noise(7);
    // Each sample vector holds two values per frame, hence the halving: a's 200 values ask for 100
    // frames of noise.
    for (Buffer* b : {&a, &b, &c, &loop})
      b->Fill(noise.Frames(b->samples.size() / 2));
  }
  void Open()
  {
    // A failed ASSERT here leaves only Open(), not the test that called it, which then runs on
    // with whatever handle h holds. Preparing all four buffers here is what lets Write() succeed,
    // as an unprepared header is refused.
    const WAVEFORMATEX pcm = Pcm();
    ASSERT_EQ(sim.waveOutOpen(&h, 0, &pcm, &log), MMSYSERR_NOERROR);
    for (Buffer* b : {&a, &b, &c, &loop})
      ASSERT_EQ(sim.waveOutPrepareHeader(h, &b->header, kHeaderSize), MMSYSERR_NOERROR);
  }
  MMRESULT Write(Buffer& buf) { return sim.waveOutWrite(h, &buf.header, kHeaderSize); }
  // Handles the notes still pending, then returns the log from its start, not just what is new.
  // Tests therefore compare the full list or look at back(), unless they clear log.notes
  // themselves.
  std::vector<Note> Delivered()
  {
    log.Deliver();
    return log.notes;
  }

  SimWaveOut sim;
  NoteLog log;
  HWAVEOUT h = 0;
  // Lengths are in frames, and the counts the tests ask for and expect are worked out from them,
  // so changing one means reworking those numbers.
  Buffer a{100}, b{60}, c{40};
  Buffer loop{30, WHDR_BEGINLOOP | WHDR_ENDLOOP, kEndlessLoops};
};

TEST(SimWaveOut, OpenRefusalsPostNothing)
{
  // The dependent fields are changed along with the channel count (1 channel of 2 bytes, 44100 * 2
  // = 88200 bytes a second), so the format is consistent in itself and the refusal is for mono
  // alone. The 48 kHz one is matched the same way: 48000 * 4 = 192000.
  WAVEFORMATEX mono = Pcm();
  mono.nChannels = 1;
  mono.nBlockAlign = 2;
  mono.nAvgBytesPerSec = 88200;
  WAVEFORMATEX at48k = Pcm();
  at48k.nSamplesPerSec = 48000;
  at48k.nAvgBytesPerSec = 192000;
  const WAVEFORMATEX pcm = Pcm();

  struct Case {
    const char* name;
    // Left null where a case needs no preparation; the loop tests for that, because calling an
    // empty std::function throws.
    std::function<void(SimWaveOut&, NoteLog&)> setup;
    unsigned device;
    const WAVEFORMATEX* format;
    MMRESULT expected;
  };
  const Case cases[] = {
      {"refused busy", [](SimWaveOut& s, NoteLog&) { s.RefuseOpen(MMSYSERR_ALLOCATED); }, 0, &pcm, MMSYSERR_ALLOCATED},
      {"refused no driver", [](SimWaveOut& s, NoteLog&) { s.RefuseOpen(MMSYSERR_NODRIVER); }, 0, &pcm,
       MMSYSERR_NODRIVER},
      {"refused any code", [](SimWaveOut& s, NoteLog&) { s.RefuseOpen(1234); }, 0, &pcm, 1234},
      {"mono", nullptr, 0, &mono, WAVERR_BADFORMAT},
      {"48 kHz", nullptr, 0, &at48k, WAVERR_BADFORMAT},
      {"second device", nullptr, 1, &pcm, MMSYSERR_BADDEVICEID},
      {"already open",
       [&](SimWaveOut& s, NoteLog& log) {
         // The first open gets a handle variable of its own, so that the check for h == 0 further
         // down speaks only of the refused open.
         HWAVEOUT first = 0;
         ASSERT_EQ(s.waveOutOpen(&first, 0, &pcm, &log), MMSYSERR_NOERROR);
         log.Deliver();
         // The successful open posted a note of its own; without this the check for an empty log
         // would fail on it.
         log.notes.clear();
       },
       0, &pcm, MMSYSERR_ALLOCATED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimWaveOut sim;
    NoteLog log;
    if (c.setup)
      c.setup(sim, log);
    HWAVEOUT h = 0;
    EXPECT_EQ(sim.waveOutOpen(&h, c.device, c.format, &log), c.expected);
    EXPECT_EQ(h, 0);
    log.Deliver();
    EXPECT_TRUE(log.notes.empty());
  }
}

TEST(SimWaveOut, PlaysInWriteOrderAndNotifiesInOrder)
{
  SimFixture f;
  f.Open();
  EXPECT_NE(f.h, 0);
  ASSERT_EQ(f.Write(f.a), MMSYSERR_NOERROR);
  ASSERT_EQ(f.Write(f.b), MMSYSERR_NOERROR);
  ASSERT_EQ(f.Write(f.c), MMSYSERR_NOERROR);
  // No note has been delivered yet, but at this pace each write has already played its header out,
  // so nothing is queued and the close is accepted.
  ASSERT_EQ(f.sim.waveOutClose(f.h), MMSYSERR_NOERROR);

  EXPECT_EQ(f.Delivered(), (std::vector<Note>{Opened(), Done(&f.a.header), Done(&f.b.header), Done(&f.c.header),
                                              Closed()}));
  EXPECT_EQ(f.sim.Played(), Concat({&f.a, &f.b, &f.c}));
  for (HWAVEOUT d : f.log.devices)
    EXPECT_EQ(d, f.h);
  for (Buffer* b : {&f.a, &f.b, &f.c}) {
    EXPECT_TRUE(b->header.dwFlags & WHDR_DONE);
    EXPECT_FALSE(b->header.dwFlags & WHDR_INQUEUE);
  }
  EXPECT_EQ(f.sim.counts().violations, 0);
}

TEST(SimWaveOut, SteppedPlaysOnlyWhenTold)
{
  SimFixture f(SimWaveOut::Pace::Stepped);
  f.Open();
  f.Write(f.a);
  f.Write(f.b);
  f.Write(f.c);
  // At the stepped pace a write only queues: the open's note is the sole one until the test plays
  // something.
  EXPECT_EQ(f.Delivered(), std::vector<Note>{Opened()});
  EXPECT_TRUE(f.a.header.dwFlags & WHDR_INQUEUE);

  EXPECT_TRUE(f.sim.PlayNext());
  EXPECT_EQ(f.Delivered().back(), Done(&f.a.header));

  // 70 frames: all 60 of b and 10 of c.
  EXPECT_EQ(f.sim.PlayFrames(70), 70u);
  EXPECT_EQ(f.Delivered().back(), Done(&f.b.header));
  // c still counts as queued with 10 of its 40 frames played; a header leaves the queue only when
  // its last frame is out.
  EXPECT_EQ(f.sim.Queued(), 1);

  // 50 frames asked, 30 left in c: the rest is underrun.
  EXPECT_EQ(f.sim.PlayFrames(50), 30u);
  EXPECT_EQ(f.sim.UnderrunFrames(), 20u);
  EXPECT_EQ(f.Delivered().back(), Done(&f.c.header));
  // The record holds the 200 frames of the three buffers and nothing else: the 20 underrun frames
  // are counted, not recorded as silence.
  EXPECT_EQ(f.sim.Played(), Concat({&f.a, &f.b, &f.c}));
  EXPECT_FALSE(f.sim.PlayNext());
}

TEST(SimWaveOut, EndlessLoopRepeatsUntilResetAndHoldsWhatFollows)
{
  SimFixture f;
  f.Open();
  ASSERT_EQ(f.Write(f.loop), MMSYSERR_NOERROR);
  ASSERT_EQ(f.Write(f.a), MMSYSERR_NOERROR);  // behind the loop: never plays
  EXPECT_EQ(f.sim.Played(), Concat({&f.loop}));  // at once: one pass, then held

  // PlayFrames() also drives a device of the at-once pace, which is how a held endless loop is
  // moved on: 75 = 30 + 30 + 15.
  EXPECT_EQ(f.sim.PlayFrames(75), 75u);  // two more passes and half of one
  EXPECT_EQ(f.Delivered(), std::vector<Note>{Opened()});
  std::vector<std::int16_t> expected = Concat({&f.loop, &f.loop, &f.loop});
  // Two values per frame, so the half pass of 15 frames is the first 30 values.
  expected.insert(expected.end(), f.loop.samples.begin(), f.loop.samples.begin() + 2 * 15);
  EXPECT_EQ(f.sim.Played(), expected);

  ASSERT_EQ(f.sim.waveOutReset(f.h), MMSYSERR_NOERROR);
  // A reset marks every queued header done in write order, even a, of which no frame was played.
  // The frame count checked next stays at 105, so the reset itself plays nothing.
  EXPECT_EQ(f.Delivered(), (std::vector<Note>{Opened(), Done(&f.loop.header), Done(&f.a.header)}));
  EXPECT_EQ(f.sim.PlayedFrames(), 3u * 30 + 15);
}

TEST(SimWaveOut, LoopCountsPlayThatManyPasses)
{
  struct Case {
    std::uint32_t flags, loops, passes;
  };
  // The count is the total number of passes, not of repeats: 3 plays 30 frames of this 10-frame
  // buffer, and 0 still plays it once. It takes effect only when both loop flags are on the
  // header.
  const Case cases[] = {
      {WHDR_BEGINLOOP | WHDR_ENDLOOP, 3, 3},
      {WHDR_BEGINLOOP | WHDR_ENDLOOP, 0, 1},
      {WHDR_BEGINLOOP, 5, 1},  // half a loop is no loop
      {0, 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " loops " << c.loops);
    SimFixture f;
    f.Open();
    Buffer looped(10, c.flags, c.loops);
    looped.Fill(Noise(3).Frames(10));
    ASSERT_EQ(f.sim.waveOutPrepareHeader(f.h, &looped.header, kHeaderSize), MMSYSERR_NOERROR);
    ASSERT_EQ(f.sim.waveOutWrite(f.h, &looped.header, kHeaderSize), MMSYSERR_NOERROR);
    EXPECT_EQ(f.sim.PlayedFrames(), 10u * c.passes);
    EXPECT_EQ(f.Delivered().back(), Done(&looped.header));
  }
}

TEST(SimWaveOut, ResetReturnsEveryQueuedHeaderInOrderAfterPendingDones)
{
  SimFixture f(SimWaveOut::Pace::Stepped);
  f.Open();
  f.Write(f.a);
  f.Write(f.loop);
  f.Write(f.b);
  f.sim.PlayNext();     // a is done, its notification not yet handled
  f.sim.PlayFrames(5);  // the loop is part played
  ASSERT_EQ(f.sim.waveOutReset(f.h), MMSYSERR_NOERROR);
  // The done note for a was posted before the reset and must stay ahead of those the reset adds,
  // or a caller would see headers come back out of write order.
  EXPECT_EQ(f.Delivered(),
            (std::vector<Note>{Opened(), Done(&f.a.header), Done(&f.loop.header), Done(&f.b.header)}));
  EXPECT_EQ(f.sim.Queued(), 0);
  EXPECT_FALSE(f.sim.PlayNext());

  // The device plays again after a reset.
  f.Write(f.c);
  EXPECT_TRUE(f.sim.PlayNext());
  EXPECT_EQ(f.sim.counts().resets, 1);
  EXPECT_EQ(f.sim.counts().violations, 0);
}

TEST(SimWaveOut, ClosedOrZeroHandlesFailHarmlessly)
{
  SimFixture f;
  f.Open();
  const HWAVEOUT old = f.h;
  ASSERT_EQ(f.sim.waveOutClose(f.h), MMSYSERR_NOERROR);
  EXPECT_EQ(f.sim.waveOutClose(f.h), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(f.sim.waveOutClose(0), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(f.sim.waveOutReset(f.h), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(f.sim.waveOutReset(0), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(f.sim.waveOutUnprepareHeader(f.h, &f.a.header, kHeaderSize), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(f.Delivered(), (std::vector<Note>{Opened(), Closed()}));
  EXPECT_EQ(f.sim.counts().violations, 0);  // the window does all of these after a close

  // A new open gets a new handle; the old one stays dead.
  f.log.notes.clear();
  // The headers were never unprepared after the first close; preparing them again on the new
  // handle must still succeed.
  f.Open();
  EXPECT_NE(f.h, old);
  EXPECT_EQ(f.sim.waveOutClose(old), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(f.sim.counts().opens, 2);
  // Four closes were tried, but only the first succeeded, so refused ones are not counted.
  EXPECT_EQ(f.sim.counts().closes, 1);
}

TEST(SimWaveOut, CountsMisuseARealDeviceWouldPunish)
{
  struct Case {
    const char* name;
    std::function<MMRESULT(SimFixture&)> misuse;
    MMRESULT result;
    const char* logged;
  };
  // Each case runs on a stepped device, so a written header is sure to be still queued when the
  // misuse happens. At the at-once pace it would have been played and returned already.
  const Case cases[] = {
      {"buffer changed while queued",
       [](SimFixture& f) {
         f.Write(f.a);
         // Value 17 is the second channel of frame 8 (2 * 8 + 1), within the ten frames played
         // next, and flipping its lowest bit changes it whatever it was.
         f.a.samples[17] ^= 1;
         f.sim.PlayFrames(10);
         return MMRESULT{0};
       },
       0, "buffer changed while queued"},
      {"header reset while queued",
       [](SimFixture& f) {
         f.Write(f.a);
         f.a.header.dwFlags = 0;
         f.sim.waveOutReset(f.h);
         return MMRESULT{0};
       },
       0, "header changed while queued"},
      {"written twice",
       [](SimFixture& f) {
         f.Write(f.a);
         return f.Write(f.a);
       },
       WAVERR_STILLPLAYING, "header written twice while queued"},
      {"written twice, flags wiped",
       [](SimFixture& f) {
         f.Write(f.a);
         // Only the in-queue flag is lost here, so the header looks ready to write. The device has
         // to recognise it from its own queue, not from the caller's flags.
         f.a.header.dwFlags = WHDR_PREPARED;
         return f.Write(f.a);
       },
       WAVERR_STILLPLAYING, "header written twice while queued"},
      {"write after close",
       [](SimFixture& f) {
         f.sim.waveOutClose(f.h);
         return f.Write(f.a);
       },
       MMSYSERR_INVALHANDLE, "write on a closed handle"},
      {"close while queued",
       [](SimFixture& f) {
         f.Write(f.a);
         return f.sim.waveOutClose(f.h);
       },
       WAVERR_STILLPLAYING, "close with headers still queued"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimFixture f(SimWaveOut::Pace::Stepped);
    f.Open();
    EXPECT_EQ(c.misuse(f), c.result);
    // Exactly one: a misuse must be neither missed nor reported a second time under another
    // heading.
    EXPECT_EQ(f.sim.counts().violations, 1);
    EXPECT_EQ(f.sim.ViolationLog(), QStringList{QString::fromLatin1(c.logged)});
  }
}

TEST(SimWaveOut, UnpreparedWriteIsRefused)
{
  SimFixture f;
  f.Open();
  Buffer raw(10);
  EXPECT_EQ(f.sim.waveOutWrite(f.h, &raw.header, kHeaderSize), WAVERR_UNPREPARED);
  EXPECT_EQ(f.sim.Queued(), 0);
  // An empty queue alone would prove little, since an accepted write would have played and left
  // the queue at once; zero frames played shows that it was refused.
  EXPECT_EQ(f.sim.PlayedFrames(), 0u);
}

TEST(SimWaveOut, RefusedWritesQueueNothing)
{
  SimFixture f;
  f.Open();
  f.sim.RefuseWrites(MMSYSERR_NOMEM);
  EXPECT_EQ(f.Write(f.a), MMSYSERR_NOMEM);
  EXPECT_EQ(f.Delivered(), std::vector<Note>{Opened()});
  EXPECT_EQ(f.sim.PlayedFrames(), 0u);
  // The refusal holds for every write until it is set back to 0. Only the accepted write shows up
  // in the count below.
  f.sim.RefuseWrites(0);
  EXPECT_EQ(f.Write(f.a), MMSYSERR_NOERROR);
  EXPECT_EQ(f.sim.counts().writes, 1);
}

TEST(SimWaveOut, KeptBuffersComeBackOnlyWhenLetGo)
{
  SimFixture f(SimWaveOut::Pace::Stepped);
  f.Open();
  f.sim.KeepBuffers(true);
  f.Write(f.a);
  f.Write(f.b);
  // The reset reports success although no header comes back, so a caller cannot take its result as
  // proof that its buffers are free; the refused close is what tells.
  EXPECT_EQ(f.sim.waveOutReset(f.h), MMSYSERR_NOERROR);
  EXPECT_FALSE(f.sim.PlayNext());  // stopped, but holding
  EXPECT_EQ(f.sim.waveOutClose(f.h), WAVERR_STILLPLAYING);
  EXPECT_EQ(f.Delivered(), std::vector<Note>{Opened()});
  EXPECT_TRUE(f.sim.IsOpen());
  EXPECT_EQ(f.sim.counts().violations, 0);  // the device's fault, not the caller's

  f.sim.KeepBuffers(false);
  // A second reset comes before the close, because a close is refused while headers are queued.
  f.sim.waveOutReset(f.h);
  EXPECT_EQ(f.sim.waveOutClose(f.h), MMSYSERR_NOERROR);
  EXPECT_EQ(f.Delivered(), (std::vector<Note>{Opened(), Done(&f.a.header), Done(&f.b.header), Closed()}));
}

TEST(SimWaveOut, VanishedDeviceFailsOnceAndStillResetsAndCloses)
{
  SimFixture f(SimWaveOut::Pace::Stepped);
  f.Open();
  f.Write(f.a);
  f.Write(f.b);
  f.sim.PlayFrames(30);
  f.sim.Vanish(MMSYSERR_NODRIVER);
  f.sim.Vanish(MMSYSERR_ERROR);  // already gone: nothing more
  EXPECT_FALSE(f.sim.PlayNext());
  // A write to a vanished device fails with the code given to the first Vanish(), and c is not
  // queued, so no done note for it appears below.
  EXPECT_EQ(f.Write(f.c), MMSYSERR_NODRIVER);
  EXPECT_EQ(f.sim.waveOutReset(f.h), MMSYSERR_NOERROR);
  EXPECT_EQ(f.sim.waveOutClose(f.h), MMSYSERR_NOERROR);
  // The failure is told once and ahead of the done notes, which come with the reset. a comes back
  // as done after only 30 of its 100 frames.
  EXPECT_EQ(f.Delivered(), (std::vector<Note>{Opened(), FailedWith(MMSYSERR_NODRIVER), Done(&f.a.header),
                                              Done(&f.b.header), Closed()}));
  EXPECT_EQ(f.sim.PlayedFrames(), 30u);
  EXPECT_EQ(f.sim.counts().violations, 0);
}

// The window's way of streaming: two headers, each refilled and written again
// from its own done notification. A 45 s stream runs in virtual time.
TEST(SimWaveOut, StreamsRefilledHeadersGaplessInVirtualTime)
{
  SimWaveOut sim;
  NoteLog log;
  const WAVEFORMATEX pcm = Pcm();
  HWAVEOUT h = 0;
  ASSERT_EQ(sim.waveOutOpen(&h, 0, &pcm, &log), MMSYSERR_NOERROR);
  // 180 blocks of 11025 frames, a quarter of a second each at 44100 Hz, make the 45 s.
  Streamer streamer(sim, log, 11025, 180, 99);
  streamer.Start(h);
  // This one call runs the whole stream: handling a done note refills and writes that header,
  // which plays at once and posts the next done note, so delivery has to go on through notes
  // posted while it runs.
  log.Deliver();
  EXPECT_TRUE(streamer.AllBlocksDone());
  EXPECT_EQ(sim.PlayedFrames(), 180u * 11025);
  EXPECT_TRUE(sim.Played() == streamer.Expected());
  EXPECT_EQ(sim.counts().writes, 180);
  EXPECT_EQ(sim.counts().violations, 0);
  // Stretches alternate between the two headers, back to back.
  ASSERT_EQ(sim.Stretches().size(), 180u);
  for (std::size_t i = 0; i < 180; ++i) {
    EXPECT_EQ(sim.Stretches()[i].header, i % 2 ? streamer.B() : streamer.A());
    // Each stretch must start on the frame where the one before ended, for example block 3 at
    // 33075; a gap or an overlap would shift every later start.
    EXPECT_EQ(sim.Stretches()[i].first_frame, i * 11025);
  }
}

}  // namespace
