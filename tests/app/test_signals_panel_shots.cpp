// Not a check: with QUORVOX_SCREENSHOTS=DIR it saves the Signals panel
// playing pink noise on the centre speaker of a 5.1 sink at 48000 Hz in
// 24 bits there (docs/signals.md shows it). It runs with the Pulse suites,
// on their private server.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "devices/device_choice.h"
#include "devices/waveout_rtaudio.h"
#include "panel/signals/signals_panel.h"
#include "tests/app/playback_support.h"
#include "tests/app/test_sound_systems.h"

TEST(PulseSignalsPanel, ScreenshotAtAFivePointOneSink)
{
  const QByteArray dir = qgetenv("QUORVOX_SCREENSHOTS");
  if (dir.isEmpty())
    GTEST_SKIP() << "QUORVOX_SCREENSHOTS names no folder";
  wavetest::OwnServer server(wavetest::System::kPulse, 48000, 6, "s24le");
  ASSERT_TRUE(server.Start());
  RtAudioWaveOut device;
  QTemporaryDir presets;
  SignalsPanel panel(device, presets.path().toStdString(), nullptr, [] { return OwnRateOfOutput(nullptr); });
  panel.resize(900, 640);
  ASSERT_TRUE(panel.ShowSettings({{"signal", "pink"}, {"seed", "1"}, {"dbfs", "-20"}, {"rate", "48000"},
                                  {"format", "s24"}, {"outputs", "6"}, {"on", "FC"}}))
      << panel.Message().toStdString();
  panel.show();
  panel.start->click();
  ASSERT_TRUE(RunUntil([&] { return panel.Playing(); }, 5000)) << panel.Message().toStdString();
  RunUntil([] { return false; }, 2 * 1000 / 5 + 300);  // two frames of the picture
  EXPECT_EQ(panel.Message(), QString());
  ASSERT_TRUE(panel.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/signals-5.1.png")));
  panel.start->click();
  EXPECT_TRUE(RunUntil([&] { return !panel.Playing(); }, 5000));
}
