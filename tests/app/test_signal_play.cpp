// --signal NAME --play on the sound systems: what reaches the test sink is,
// sample for sample, what the render of the same signal writes; SIGINT and
// SIGTERM fade it out and end it with status 0; a server killed under it
// gives the interrupted status and its one line.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

#include "tests/app/test_render_support.h"
#include "tests/app/test_sound_systems.h"

namespace {

using wavetest::OnlySystem;
using wavetest::OwnServer;
using wavetest::SinkRecorder;
using wavetest::System;

QProcessEnvironment NoDisplay()
{
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    env.remove(QLatin1String(name));
  return env;
}

std::size_t FirstSound(const std::vector<std::int16_t>& s)
{
  std::size_t i = 0;
  while (i < s.size() && s[i] == 0)
    ++i;
  return i / 2;
}

void SignalPlaysAsItsRender(System system)
{
  std::optional<wavetest::AlsaCard> card;
  QString dir;
  ASSERT_TRUE(wavetest::TestSink(system, card, dir));
  const OnlySystem only(system, dir);
  const QStringList cases[] = {
      {"--signal", "sine", "--freq", "997.5", "--dbfs", "-6", "--seconds", "1.3"},
      {"--signal", "dtmf", "--digits", "1#", "--fade", "0"},
      {"--signal", "pink", "--seed", "7", "--seconds", "1"},
  };
  for (const QStringList& settings : cases) {
    SCOPED_TRACE(settings.join(QLatin1Char(' ')).toStdString());
    QTemporaryDir out;
    const rendertest::Run rendered =
        rendertest::RunIn(out.path(), QStringList{QStringLiteral("--render"), QStringLiteral("r.wav")} + settings);
    ASSERT_EQ(rendered.code, kExitDone) << rendered.err.toStdString();
    const rendertest::Wav wav = rendertest::ReadWav(out.filePath(QStringLiteral("r.wav")));
    ASSERT_TRUE(wav.read);

    SinkRecorder recorder(system, dir);
    ASSERT_TRUE(recorder.Start());
    // JACK's recording client is an output of its own, named.
    QStringList play{QStringLiteral("--play"), QStringLiteral("--quiet")};
    if (const auto sink = recorder.Device())
      play << QStringLiteral("--device") << QStringLiteral("jack:") + QString::fromStdString(sink->name);
    const rendertest::Run played = rendertest::RunIn(out.path(), play + settings, NoDisplay());
    QThread::msleep(300);  // the sink's last frames reach the recorder
    const std::vector<std::int16_t> recorded = recorder.Stop();
    EXPECT_EQ(played.code, kExitDone) << played.err.toStdString();
    EXPECT_EQ(played.err.toStdString(), "");
    const std::size_t skip = FirstSound(wav.samples);
    std::size_t frames = 0;
    EXPECT_TRUE(wavetest::PlaysExactly(recorded, FirstSound(recorded),
                                       std::span<const std::int16_t>(wav.samples).subspan(2 * skip), frames));
    EXPECT_EQ(frames, wav.Frames() - skip);
  }
}

void SignalStopsWithStatus0(System system)
{
  std::optional<wavetest::AlsaCard> card;
  QString dir;
  ASSERT_TRUE(wavetest::TestSink(system, card, dir));
  const OnlySystem only(system, dir);
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
    QProcess p;
    p.setProcessEnvironment(NoDisplay());
    p.start(QStringLiteral(QUORVOX_PROGRAM), {"--signal", "sine", "--play", "--quiet"});
    ASSERT_TRUE(p.waitForStarted());
    EXPECT_FALSE(p.waitForFinished(1000)) << p.readAllStandardError().toStdString();  // it plays on
    ::kill(static_cast<pid_t>(p.processId()), signal);
    // Bounded only so that a hang fails here: what it has queued plays out.
    ASSERT_TRUE(p.waitForFinished(5000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), kExitDone);
    EXPECT_EQ(p.readAllStandardError().toStdString(), "");
  }
}

void SignalOnAKilledServerIsInterrupted(System system)
{
  OwnServer server(system);
  ASSERT_TRUE(server.Start());
  QProcess p;
  p.setProcessEnvironment(NoDisplay());
  p.start(QStringLiteral(QUORVOX_PROGRAM), {"--signal", "square", "--play"});
  ASSERT_TRUE(p.waitForStarted());
  EXPECT_FALSE(p.waitForFinished(1000)) << p.readAllStandardError().toStdString();
  server.Kill();
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_EQ(p.exitCode(), kExitInterrupted);
  const QStringList lines =
      QString::fromUtf8(p.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("quorvox: the sound was interrupted: ")))
      << lines[0].toStdString();
}

TEST(PulseSignalPlay, PlaysAsItsRender) { SignalPlaysAsItsRender(System::kPulse); }
TEST(PulseSignalPlay, CtrlCAndSigtermEndWithStatus0) { SignalStopsWithStatus0(System::kPulse); }
TEST(PulseSignalPlay, KilledServerGivesTheInterruptedStatus) { SignalOnAKilledServerIsInterrupted(System::kPulse); }
TEST(PipeWireSignalPlay, PlaysAsItsRender) { SignalPlaysAsItsRender(System::kPipeWire); }
TEST(JackSignalPlay, PlaysAsItsRender) { SignalPlaysAsItsRender(System::kJack); }

}  // namespace
