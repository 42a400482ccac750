// The real device: refusals without any sound system, then real sound
// through the test server's null sink, recorded from its monitor and
// compared sample for sample; reset and restart times; a server that dies.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <ctime>
#include <optional>

#include "devices/mmErrMsg.h"
#include "devices/waveout_rtaudio.h"
#include "tests/app/test_waveout_pulse.h"
#include "tests/app/test_waveout_support.h"

// RtAudio 5.2 leaks a PulseAudio reply each time it lists the server's
// devices. The fast unwinder stops inside libpulse, which nothing of ours
// calls directly, so that is where the leak is let off.
extern "C" const char* __lsan_default_suppressions()
{
  return "leak:libpulse.so\n";
}

namespace {

using namespace wavetest;

double Ms(std::int64_t ns) { return ns / 1e6; }

std::int64_t SteadyNs()
{
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double CpuSeconds()
{
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

TEST(RtAudioWaveOut, RefusesOtherFormatsAndDevicesBeforeAskingTheSystem)
{
  const WAVEFORMATEX pcm = Pcm();
  WAVEFORMATEX eight_bit = pcm;
  eight_bit.wBitsPerSample = 8;
  eight_bit.nBlockAlign = 2;
  eight_bit.nAvgBytesPerSec = 88200;
  WAVEFORMATEX float_tag = pcm;
  float_tag.wFormatTag = 3;
  NoteLog log;

  struct Case {
    const char* name;
    unsigned device;
    const WAVEFORMATEX* format;
    WaveOutTarget* target;
    MMRESULT expected;
  };
  const Case cases[] = {
      {"8 bits", 0, &eight_bit, &log, WAVERR_BADFORMAT},
      {"float", 0, &float_tag, &log, WAVERR_BADFORMAT},
      {"device 1", 1, &pcm, &log, MMSYSERR_BADDEVICEID},
      {"no target", 0, &pcm, nullptr, MMSYSERR_INVALPARAM},
  };
  RtAudioWaveOut device;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWAVEOUT h = 0;
    EXPECT_EQ(device.waveOutOpen(&h, c.device, c.format, c.target), c.expected);
    EXPECT_EQ(h, 0);
  }
  EXPECT_EQ(device.waveOutClose(0), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(device.waveOutReset(0), MMSYSERR_INVALHANDLE);
  log.Deliver();
  EXPECT_TRUE(log.notes.empty());
}

// No server and no card: RtAudio finds no device at all.
TEST(RtAudioWaveOut, NoSoundSystemFailsToOpenWithNoDriverCode)
{
  const NoSoundSystem none;
  ASSERT_TRUE(none.Ready());
  RtAudioWaveOut device;
  NoteLog log;
  const WAVEFORMATEX pcm = Pcm();
  HWAVEOUT h = 0;
  const MMRESULT result = device.waveOutOpen(&h, 0, &pcm, &log);
  EXPECT_EQ(result, MMSYSERR_NODRIVER) << QString::fromUtf16(MMErrorMessage(result)).toStdString();
  EXPECT_EQ(h, 0);
  EXPECT_TRUE(ListOutputDevices().empty());
  log.Deliver();
  EXPECT_TRUE(log.notes.empty());
  // The device is not left half open: a chosen device fails the same way.
  device.ChooseDevice(OutputDevice{"pulse", 0, "Null Output", true, true});
  EXPECT_EQ(device.waveOutOpen(&h, 0, &pcm, &log), MMSYSERR_NODRIVER);
}

// An open device on the test server, with its log.
struct PulseFixture {
  void Open(bool on_test_server = true)
  {
    if (on_test_server) {
      ASSERT_TRUE(TestServer());
    }
    const WAVEFORMATEX pcm = Pcm();
    ASSERT_EQ(device.waveOutOpen(&h, 0, &pcm, &log), MMSYSERR_NOERROR);
    ASSERT_NE(h, 0);
  }
  RtAudioWaveOut device;
  NoteLog log;
  HWAVEOUT h = 0;
};

TEST(PulseWaveOut, ListsTheTestSinkAsDefaultAndChoosesByName)
{
  ASSERT_TRUE(TestServer());
  const auto devices = ListOutputDevices();
  ASSERT_FALSE(devices.empty());
  const auto is_default = [](const OutputDevice& d) { return d.is_default; };
  EXPECT_EQ(std::count_if(devices.begin(), devices.end(), is_default), 1);

  RtAudioWaveOut device;
  NoteLog log;
  const WAVEFORMATEX pcm = Pcm();
  HWAVEOUT h = 0;
  device.ChooseDevice(OutputDevice{"pulse", 0, "no such output", false, false});
  EXPECT_EQ(device.waveOutOpen(&h, 0, &pcm, &log), MMSYSERR_BADDEVICEID);
  device.ChooseDevice(*std::find_if(devices.begin(), devices.end(), is_default));
  ASSERT_EQ(device.waveOutOpen(&h, 0, &pcm, &log), MMSYSERR_NOERROR);
  EXPECT_EQ(device.waveOutClose(h), MMSYSERR_NOERROR);
}

TEST(PulseWaveOut, FollowsTheDeviceRules)
{
  PulseFixture f;
  f.Open();
  HWAVEOUT second = 0;
  const WAVEFORMATEX pcm = Pcm();
  EXPECT_EQ(f.device.waveOutOpen(&second, 0, &pcm, &f.log), MMSYSERR_ALLOCATED);

  Noise noise(5);
  Buffer a(300), b(700), c(200), raw(10);
  for (Buffer* buf : {&a, &b, &c}) {
    buf->Fill(noise.Frames(buf->samples.size() / 2));
    ASSERT_EQ(f.device.waveOutPrepareHeader(f.h, &buf->header, kHeaderSize), MMSYSERR_NOERROR);
  }
  EXPECT_EQ(f.device.waveOutWrite(f.h, &raw.header, kHeaderSize), WAVERR_UNPREPARED);
  for (Buffer* buf : {&a, &b, &c})
    ASSERT_EQ(f.device.waveOutWrite(f.h, &buf->header, kHeaderSize), MMSYSERR_NOERROR);
  EXPECT_EQ(f.device.waveOutWrite(f.h, &c.header, kHeaderSize), WAVERR_STILLPLAYING);
  EXPECT_EQ(f.device.waveOutUnprepareHeader(f.h, &c.header, kHeaderSize), WAVERR_STILLPLAYING);

  ASSERT_TRUE(f.log.WaitFor([&] { return f.log.Count(MM_WOM_DONE) == 3; }, 3000));
  for (Buffer* buf : {&a, &b, &c})
    EXPECT_EQ(buf->header.dwFlags & (WHDR_DONE | WHDR_INQUEUE | WHDR_PREPARED), WHDR_DONE | WHDR_PREPARED);
  EXPECT_EQ(f.device.waveOutUnprepareHeader(f.h, &c.header, kHeaderSize), MMSYSERR_NOERROR);

  EXPECT_EQ(f.device.waveOutReset(f.h), MMSYSERR_NOERROR);  // nothing queued: nothing comes back
  EXPECT_EQ(f.device.waveOutClose(f.h), MMSYSERR_NOERROR);
  EXPECT_EQ(f.device.waveOutClose(f.h), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(f.device.waveOutReset(f.h), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(f.device.waveOutWrite(f.h, &a.header, kHeaderSize), MMSYSERR_INVALHANDLE);
  EXPECT_TRUE(f.log.WaitFor([&] { return f.log.Count(MM_WOM_CLOSE) == 1; }, 2000));  // once the last has played out
  f.log.WaitFor([] { return false; }, 100);
  EXPECT_EQ(f.log.notes, (std::vector<Note>{Opened(), Done(&a.header), Done(&b.header), Done(&c.header), Closed()}));
  for (HWAVEOUT d : f.log.devices)
    EXPECT_EQ(d, f.h);
}

// Three seconds of noise streamed through two refilled headers, then a looped
// header behind them until a reset: the sink's monitor must hold exactly that,
// sample for sample.
TEST(PulseWaveOut, PlaysStreamAndLoopBitExact)
{
  ASSERT_TRUE(TestServer());
  MonitorRecorder recorder;
  ASSERT_TRUE(recorder.Start());

  PulseFixture f;
  f.Open();
  Buffer loop(4410, WHDR_BEGINLOOP | WHDR_ENDLOOP, kEndlessLoops);  // 100 ms
  loop.Fill(Noise(77).Frames(4410));
  Streamer streamer(f.device, f.log, 22050, 6, 1234);
  const std::int64_t before_write = SteadyNs();
  streamer.Start(f.h, &loop);
  ASSERT_TRUE(f.log.WaitFor([&] { return streamer.AllBlocksDone(); }, 6000));
  const std::int64_t first = f.device.FirstHandOverNs();
  f.log.WaitFor([] { return false; }, 450);  // the loop plays four passes or so
  const std::uint64_t underruns = f.device.Underruns();

  const std::int64_t t0 = SteadyNs();
  ASSERT_EQ(f.device.waveOutReset(f.h), MMSYSERR_NOERROR);
  const std::int64_t reset_ns = SteadyNs() - t0;
  ASSERT_EQ(f.device.waveOutClose(f.h), MMSYSERR_NOERROR);
  f.log.WaitFor([] { return false; }, 300);  // the tail reaches the recorder
  const std::vector<std::int16_t> recording = recorder.Stop();

  std::vector<Note> expected_notes{Opened()};
  for (int i = 0; i < 6; ++i)
    expected_notes.push_back(Done(i % 2 ? streamer.B() : streamer.A()));
  expected_notes.push_back(Done(&loop.header));
  expected_notes.push_back(Closed());
  EXPECT_EQ(f.log.notes, expected_notes);

  // The stream, then the loop pass after pass until the reset cut it, then
  // silence to the end.
  std::vector<std::int16_t> played = streamer.Expected();
  for (int pass = 0; pass < 20; ++pass)
    played.insert(played.end(), loop.samples.begin(), loop.samples.end());
  const auto at = Align(recording, played);
  ASSERT_TRUE(at) << "recording of " << recording.size() / 2 << " frames";
  std::size_t frames = 0;
  EXPECT_TRUE(PlaysExactly(recording, *at, played, frames));
  const std::size_t streamed = streamer.Expected().size() / 2;
  EXPECT_GE(frames, streamed + 2 * 4410) << "the stream and two loop passes";
  EXPECT_LT(frames, played.size() / 2) << "the loop went on after the reset";
  EXPECT_EQ(underruns, 0u);
  const double passes = double(frames - std::min(frames, streamed)) / 4410;

  EXPECT_GT(first, before_write);
  EXPECT_LT(reset_ns, 50'000'000);
  std::printf("[ measured ] write to first hand-over %.2f ms, reset %.2f ms, loop passes recorded %.2f\n",
              Ms(first - before_write), Ms(reset_ns), passes);
}

// The end of a slow sweep: every header has come back, then the window
// resets and closes. The last header, already reported played, must still
// reach the sink whole, though the server held it when it came back.
TEST(PulseWaveOut, LastHeaderPlaysOutWhenResetAfterItCameBack)
{
  ASSERT_TRUE(TestServer());
  MonitorRecorder recorder;
  ASSERT_TRUE(recorder.Start());
  PulseFixture f;
  f.Open();
  Streamer streamer(f.device, f.log, 11025, 4, 99);
  streamer.Start(f.h);
  ASSERT_TRUE(f.log.WaitFor([&] { return streamer.AllBlocksDone(); }, 4000));
  ASSERT_EQ(f.device.waveOutReset(f.h), MMSYSERR_NOERROR);
  ASSERT_EQ(f.device.waveOutClose(f.h), MMSYSERR_NOERROR);
  ASSERT_TRUE(f.log.WaitFor([&] { return f.log.Count(MM_WOM_CLOSE) == 1; }, 2000));
  f.log.WaitFor([] { return false; }, 200);  // the tail reaches the recorder
  const std::vector<std::int16_t> recording = recorder.Stop();

  const auto at = Align(recording, streamer.Expected());
  ASSERT_TRUE(at) << "recording of " << recording.size() / 2 << " frames";
  std::size_t frames = 0;
  EXPECT_TRUE(PlaysExactly(recording, *at, streamer.Expected(), frames));
  EXPECT_EQ(frames, 4u * 11025);
}

TEST(PulseWaveOut, ResetStopsAtOnceAndTheNextWriteRestarts)
{
  PulseFixture f;
  f.Open();
  Buffer a(88200), b(88200), c(4410);  // 2 s, 2 s, 0.1 s
  for (Buffer* buf : {&a, &b, &c})
    ASSERT_EQ(f.device.waveOutPrepareHeader(f.h, &buf->header, kHeaderSize), MMSYSERR_NOERROR);
  f.device.waveOutWrite(f.h, &a.header, kHeaderSize);
  f.device.waveOutWrite(f.h, &b.header, kHeaderSize);
  f.log.WaitFor([] { return false; }, 300);

  const std::int64_t t0 = SteadyNs();
  ASSERT_EQ(f.device.waveOutReset(f.h), MMSYSERR_NOERROR);
  const std::int64_t reset_ns = SteadyNs() - t0;
  EXPECT_LT(reset_ns, 50'000'000);
  f.log.Deliver();
  EXPECT_EQ(f.log.notes, (std::vector<Note>{Opened(), Done(&a.header), Done(&b.header)}));

  const std::int64_t write_ns = SteadyNs();
  ASSERT_EQ(f.device.waveOutWrite(f.h, &c.header, kHeaderSize), MMSYSERR_NOERROR);
  ASSERT_TRUE(f.log.WaitFor([&] { return f.log.Count(MM_WOM_DONE) == 3; }, 2000));
  const std::int64_t restart_ns = f.device.FirstHandOverNs() - write_ns;
  EXPECT_GT(restart_ns, 0);
  EXPECT_LT(restart_ns, 100'000'000);
  EXPECT_EQ(f.device.waveOutClose(f.h), MMSYSERR_NOERROR);
  std::printf("[ measured ] reset while playing %.2f ms, write after reset to first hand-over %.2f ms\n",
              Ms(reset_ns), Ms(restart_ns));
}

// A server of its own, killed mid-play: one WOM_FAILED, no spinning, and
// reset and close still do their work.
TEST(PulseWaveOut, KilledServerFailsOnceAndStillResetsAndCloses)
{
  PrivateServer server;
  ASSERT_TRUE(server.Start());
  PulseFixture f;
  f.Open(false);
  Buffer loop(4410, WHDR_BEGINLOOP | WHDR_ENDLOOP, kEndlessLoops), after(4410), late(4410);
  loop.Fill(Noise(3).Frames(4410));
  for (Buffer* buf : {&loop, &after, &late})
    ASSERT_EQ(f.device.waveOutPrepareHeader(f.h, &buf->header, kHeaderSize), MMSYSERR_NOERROR);
  f.device.waveOutWrite(f.h, &loop.header, kHeaderSize);
  f.device.waveOutWrite(f.h, &after.header, kHeaderSize);
  f.log.WaitFor([] { return false; }, 300);

  server.Kill();
  ASSERT_TRUE(f.log.WaitFor([&] { return f.log.Count(WOM_FAILED) > 0; }, 3000));
  const double cpu0 = CpuSeconds();
  f.log.WaitFor([] { return false; }, 300);
  const double cpu_ms = (CpuSeconds() - cpu0) * 1000;
  EXPECT_LT(cpu_ms, 60.0) << "the audio thread spins on the dead server";

  EXPECT_EQ(f.device.waveOutWrite(f.h, &late.header, kHeaderSize), MMSYSERR_NODRIVER);
  EXPECT_EQ(f.device.waveOutReset(f.h), MMSYSERR_NOERROR);
  EXPECT_EQ(f.device.waveOutClose(f.h), MMSYSERR_NOERROR);
  EXPECT_EQ(f.device.waveOutClose(f.h), MMSYSERR_INVALHANDLE);
  EXPECT_TRUE(f.log.WaitFor([&] { return f.log.Count(MM_WOM_CLOSE) == 1; }, 2000));
  EXPECT_EQ(f.log.notes, (std::vector<Note>{Opened(), FailedWith(MMSYSERR_NODRIVER), Done(&loop.header),
                                            Done(&after.header), Closed()}));
}

}  // namespace
