// The Windows wave-output device: with no sound driver it refuses in the
// window's words; with one (Wine's PulseAudio driver on the test server) it
// lists its outputs with one default, refuses an output that has gone, and
// streams blocks back in order, again after a reset, then closes.
#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <cstdlib>

#include "devices/mmErrMsg.h"
#include "devices/windows/waveout_winmm.h"
#include "tests/app/test_waveout_support.h"

namespace {

using namespace wavetest;

// Set by scripts/windows-test.sh: Wine runs with no sound driver at all,
// or with its PulseAudio driver on a private server.
bool Given(const char* name)
{
  const char* v = std::getenv(name);
  return v && *v == '1';
}

TEST(WinMMWaveOut, NoSoundDriverFailsToOpenWithNoDriverCode)
{
  if (!Given("QUORVOX_TEST_NO_SOUND"))
    GTEST_SKIP() << "QUORVOX_TEST_NO_SOUND=1 says the system has no sound driver";
  WinMMWaveOut device;
  NoteLog log;
  const WAVEFORMATEX pcm = Pcm();
  HWAVEOUT h = 0;
  const MMRESULT result = device.waveOutOpen(&h, 0, &pcm, &log);
  EXPECT_EQ(result, MMSYSERR_NODRIVER) << QString::fromUtf16(MMErrorMessage(result)).toStdString();
  EXPECT_EQ(h, 0);
  EXPECT_TRUE(ListOutputDevices().empty());
  log.Deliver();
  EXPECT_TRUE(log.notes.empty());
}

TEST(WinMMSound, StreamsBlocksBackInOrderAgainAfterAResetThenCloses)
{
  if (!Given("QUORVOX_TEST_WINE_PULSE"))
    GTEST_SKIP() << "QUORVOX_TEST_WINE_PULSE=1 says a sound driver has a test sink";
  const auto devices = ListOutputDevices();
  ASSERT_FALSE(devices.empty());
  EXPECT_EQ(std::count_if(devices.begin(), devices.end(), [](const OutputDevice& d) { return d.is_default; }), 1);

  WinMMWaveOut device;
  NoteLog log;
  const WAVEFORMATEX pcm = Pcm();
  HWAVEOUT h = 0;
  device.ChooseDevice(OutputDevice{"winmm", 0, "no such output", false, false});
  EXPECT_EQ(device.waveOutOpen(&h, 0, &pcm, &log), MMSYSERR_BADDEVICEID);
  device.ChooseDevice(devices.front());
  ASSERT_EQ(device.waveOutOpen(&h, 0, &pcm, &log), MMSYSERR_NOERROR);
  ASSERT_TRUE(log.WaitFor([&] { return log.Count(MM_WOM_OPEN) == 1; }, 2000));

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    log.notes.clear();
    Streamer streamer(device, log, 4096, 12, 7 + round);
    streamer.Start(h);
    // 12 blocks of 93 ms: about 1.1 s of sound, given 5 s.
    ASSERT_TRUE(log.WaitFor([&] { return streamer.AllBlocksDone(); }, 5000)) << log.notes.size() << " notes";
    int expected = 0;
    for (const Note& n : log.notes) {
      ASSERT_EQ(n.message, MM_WOM_DONE);
      EXPECT_EQ(n.header, expected++ % 2 ? streamer.B() : streamer.A());
    }
    EXPECT_EQ(device.waveOutReset(h), MMSYSERR_NOERROR);
    log.Deliver();
    EXPECT_EQ(device.waveOutUnprepareHeader(h, streamer.A(), kHeaderSize), MMSYSERR_NOERROR);
    EXPECT_EQ(device.waveOutUnprepareHeader(h, streamer.B(), kHeaderSize), MMSYSERR_NOERROR);
  }
  log.notes.clear();
  EXPECT_EQ(device.waveOutClose(h), MMSYSERR_NOERROR);
  EXPECT_TRUE(log.WaitFor([&] { return log.Count(MM_WOM_CLOSE) == 1; }, 2000));
}

}  // namespace
