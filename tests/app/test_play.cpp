// The program's --play on each sound system, with no display: what reaches
// the system's test sink is, sample for sample, what --render writes for the
// same settings, to the frame where it ends; Ctrl+C and SIGTERM stop it at
// once with status 0; a server killed under it gives the interrupted status
// and its one line.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>

#include "tests/app/test_render_support.h"
#include "tests/app/test_sound_systems.h"

namespace {

using wavetest::OnlySystem;
using wavetest::OwnServer;
using wavetest::SinkRecorder;
using wavetest::System;

// The program's environment: this process's (pointed at one system by
// OnlySystem), with no display of any kind.
QProcessEnvironment NoDisplay()
{
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    env.remove(QLatin1String(name));
  return env;
}

// --play and the settings, with the recorder's output named where the
// system needs one (JACK's recording client).
QStringList PlayArgs(const SinkRecorder& recorder, const QStringList& settings)
{
  QStringList args{QStringLiteral("--play"), QStringLiteral("--quiet")};
  if (const auto sink = recorder.Device())
    args << QStringLiteral("--device") << QStringLiteral("jack:") + QString::fromStdString(sink->name);
  return args + settings;
}

std::size_t FirstSound(const std::vector<std::int16_t>& s)
{
  std::size_t i = 0;
  while (i < s.size() && s[i] == 0)
    ++i;
  return i / 2;
}

void PlaySoundsAsTheRender(System system)
{
  std::optional<wavetest::AlsaCard> card;
  QString dir;
  ASSERT_TRUE(wavetest::TestSink(system, card, dir));
  const OnlySystem only(system, dir);
  const QStringList cases[] = {
      {"--speed", "slow", "--markers", "--range", "wide", "--seconds", "3.5"},
      {"--speed", "manual", "--manual-left", "90", "--chirp", "25", "--seconds", "2.6"},
      {"--speed", "white", "--seed", "20261230", "--channels", "reverse", "--level", "4", "--seconds", "2.2"},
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
    const rendertest::Run played = rendertest::RunIn(out.path(), PlayArgs(recorder, settings), NoDisplay());
    QThread::msleep(300);  // the sink's last frames reach the recorder
    const std::vector<std::int16_t> recorded = recorder.Stop();
    EXPECT_EQ(played.code, kExitDone) << played.err.toStdString();
    EXPECT_EQ(played.err.toStdString(), "");

    // From its first sound to its last frame, and silence after it.
    const std::size_t skip = FirstSound(wav.samples);
    std::size_t frames = 0;
    EXPECT_TRUE(wavetest::PlaysExactly(recorded, FirstSound(recorded),
                                       std::span<const std::int16_t>(wav.samples).subspan(2 * skip), frames));
    EXPECT_EQ(frames, wav.Frames() - skip) << "of " << recorded.size() / 2 << " frames recorded, "
                                           << FirstSound(recorded) << " silent before the first sound";
  }
}

// Started endless, stopped by the signal once it sounds.
void SignalStopsAtOnceWithStatus0(System system)
{
  std::optional<wavetest::AlsaCard> card;
  QString dir;
  ASSERT_TRUE(wavetest::TestSink(system, card, dir));
  const OnlySystem only(system, dir);
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
    SinkRecorder recorder(system, dir);
    ASSERT_TRUE(recorder.Start());
    QProcess p;
    p.setProcessEnvironment(NoDisplay());
    p.start(QStringLiteral(QUORVOX_PROGRAM),
            PlayArgs(recorder, {QStringLiteral("--speed"), QStringLiteral("no-sweep"), QStringLiteral("--f1"),
                                QStringLiteral("440")}));
    ASSERT_TRUE(p.waitForStarted());
    EXPECT_FALSE(p.waitForFinished(1500)) << p.readAllStandardError().toStdString();  // it plays on
    ASSERT_TRUE(recorder.SoundWithin(10000)) << "nothing reached the sink before the signal";
    ::kill(static_cast<pid_t>(p.processId()), signal);
    // Bounded only so that a hang fails here: how fast it stops is the benchmark's.
    ASSERT_TRUE(p.waitForFinished(5000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), kExitDone);
    EXPECT_EQ(p.readAllStandardError().toStdString(), "");
    QThread::msleep(300);
    const std::vector<std::int16_t> recorded = recorder.Stop();
    EXPECT_LT(FirstSound(recorded), recorded.size() / 2) << "nothing reached the sink";
  }
}

void KilledServerGivesTheInterruptedStatus(System system)
{
  OwnServer server(system);
  ASSERT_TRUE(server.Start());
  QProcess p;
  p.setProcessEnvironment(NoDisplay());
  p.start(QStringLiteral(QUORVOX_PROGRAM),
          {QStringLiteral("--play"), QStringLiteral("--speed"), QStringLiteral("no-sweep")});
  ASSERT_TRUE(p.waitForStarted());
  // Killed once the sound flows, not while the open waits.
  ASSERT_TRUE(server.StreamWithin(10000)) << p.readAllStandardError().toStdString();
  EXPECT_FALSE(p.waitForFinished(300)) << p.readAllStandardError().toStdString();
  server.Kill();
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_EQ(p.exitCode(), kExitInterrupted);
  const QStringList lines =
      QString::fromUtf8(p.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("quorvox: the sound was interrupted: the sound device stopped "
                                                 "working (")))
      << lines[0].toStdString();
}

// A server or the player frozen 0.5 s into a 3 s play, the classic one or a
// measurement signal's: a freeze it comes back from leaves silence in the
// sound, which the play names with its length; a server that never comes
// back within the play is named as not answering (JACK's as gone, as its
// client is cut off). Either way the interrupted status and one line,
// never "done".
void FreezeGivesTheInterruptedStatusAndOneLine(System system)
{
  const QString gap = QStringLiteral("^quorvox: the sound was interrupted: \\d+\\.\\d s of silence was played in it "
                                     "\\(\\d+ gaps?(, the longest \\d+\\.\\d s)?\\), as the sound system or this "
                                     "program was held up$");
  const QString gone = system == System::kJack
                           ? QStringLiteral("^quorvox: the sound was interrupted: the sound device stopped working \\(")
                           : QStringLiteral("^quorvox: the sound was interrupted: the sound system stopped answering "
                                            "\\d+\\.\\d s into the sound \\(nothing from it for 2 s\\)$");
  const QStringList classic = {QStringLiteral("--play"), QStringLiteral("--speed"), QStringLiteral("no-sweep"),
                                QStringLiteral("--seconds"), QStringLiteral("3")};
  const QStringList signal = {QStringLiteral("--play"), QStringLiteral("--signal"), QStringLiteral("pink"),
                              QStringLiteral("--seconds"), QStringLiteral("3"), QStringLiteral("--quiet")};
  const struct {
    const char* what;
    bool player;  // the player frozen, else the server
    int ms;       // how long; 0 until the play has ended
    const QString& says;
    const QStringList& args;
  } cases[] = {
      {"server frozen 1 s", false, 1000, gap, classic},
      {"server frozen for good", false, 0, gone, classic},
      {"player frozen 2 s", true, 2000, gap, classic},
      {"signal's server frozen 1 s", false, 1000, gap, signal},
      {"signal's player frozen 2 s", true, 2000, gap, signal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OwnServer server(system);
    ASSERT_TRUE(server.Start());
    QProcess p;
    QProcessEnvironment env = NoDisplay();
    if (system == System::kJack && !c.player && c.ms == 0) {
      // The player leaves JACK's client thread waiting in the frozen server;
      // LeakSanitizer's check at exit cannot stop that thread (its tracer
      // faults), so in a sanitizer build this one player runs without it.
      const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
      env.insert(QStringLiteral("ASAN_OPTIONS"),
                 asan.isEmpty() ? QStringLiteral("detect_leaks=0") : asan + QStringLiteral(":detect_leaks=0"));
    }
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUORVOX_PROGRAM), c.args);
    ASSERT_TRUE(p.waitForStarted());
    // Frozen once the sound flows, not while the open waits.
    ASSERT_TRUE(server.StreamWithin(10000)) << p.readAllStandardError().toStdString();
    EXPECT_FALSE(p.waitForFinished(500)) << p.readAllStandardError().toStdString();
    const auto freeze = [&](int sig) {
      if (c.player)
        ::kill(static_cast<pid_t>(p.processId()), sig);
      else
        sig == SIGSTOP ? server.Freeze() : server.Thaw();
    };
    freeze(SIGSTOP);
    if (c.ms > 0) {
      QThread::msleep(static_cast<unsigned long>(c.ms));
      freeze(SIGCONT);
    }
    const bool ended = p.waitForFinished(15000);
    freeze(SIGCONT);
    ASSERT_TRUE(ended);
    EXPECT_EQ(p.exitCode(), kExitInterrupted);
    const QStringList lines =
        QString::fromUtf8(p.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(QRegularExpression(c.says).match(lines[0]).hasMatch()) << lines[0].toStdString();
  }
}

// Before any sound, while the listing or the open waits for a server that
// does not answer: Ctrl+C and SIGTERM still end the play at once, with the
// status of a stop and nothing said (not after the wait, with its lines).
TEST(PulsePlay, SignalBeforeTheSoundEndsItWithStatus0)
{
  OwnServer server(System::kPulse);
  ASSERT_TRUE(server.Start());
  server.Freeze();
  const struct {
    const char* phase;
    QStringList args;
  } phases[] = {
      {"the listing", {QStringLiteral("--device"), QStringLiteral("pulse:")}},
      {"the open", {}},
  };
  for (const auto& phase : phases) {
    for (const int signal : {SIGINT, SIGTERM}) {
      SCOPED_TRACE(std::string(phase.phase) + (signal == SIGINT ? ", SIGINT" : ", SIGTERM"));
      QProcess p;
      p.setProcessEnvironment(NoDisplay());
      p.start(QStringLiteral(QUORVOX_PROGRAM), QStringList{QStringLiteral("--play")} + phase.args);
      ASSERT_TRUE(p.waitForStarted());
      EXPECT_FALSE(p.waitForFinished(500)) << p.readAllStandardError().toStdString();  // it waits
      ::kill(static_cast<pid_t>(p.processId()), signal);
      ASSERT_TRUE(p.waitForFinished(10000));
      EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
      EXPECT_EQ(p.exitCode(), kExitDone);
      EXPECT_EQ(p.readAllStandardError().toStdString(), "");
    }
  }
  server.Thaw();
}

// What a terminal's master side reads for `ms`.
QByteArray ReadFor(int master, int ms)
{
  QByteArray got;
  QElapsedTimer t;
  t.start();
  for (qint64 left = ms; left > 0; left = ms - t.elapsed()) {
    pollfd fd{master, POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(left)) <= 0)
      continue;
    char buffer[4096];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0)
      break;  // the play has ended and closed its side
    got.append(buffer, static_cast<qsizetype>(n));
  }
  return got;
}

// The status line on a terminal of the test's own, narrowed to 14 columns,
// widened and narrowed again while it plays: each draw returns to the
// start of its row and fits within the width then (the last column left
// free, where some terminals wrap at once), so it stays one row that
// updates; it ends with one newline.
TEST(PulsePlay, StatusLineFitsTheTerminalAsItIsResized)
{
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  const auto resize = [&](unsigned short columns) {
    const winsize size{24, columns, 0, 0};
    ASSERT_EQ(::ioctl(master, TIOCSWINSZ, &size), 0);
  };
  resize(14);
  QProcess p;
  p.setProcessEnvironment(NoDisplay());
  p.setChildProcessModifier([terminal] { ::dup2(terminal, STDERR_FILENO); });
  p.start(QStringLiteral(QUORVOX_PROGRAM), {QStringLiteral("--play"), QStringLiteral("--speed"),
                                            QStringLiteral("no-sweep"), QStringLiteral("--seconds"),
                                            QStringLiteral("5")});
  ASSERT_TRUE(p.waitForStarted());
  ::close(terminal);
  QByteArray all;
  const unsigned short widths[] = {14, 60, 10};
  for (const unsigned short width : widths) {
    SCOPED_TRACE(width);
    resize(width);
    all += ReadFor(master, 300);  // a draw under way may take the width before
    const QByteArray seen = ReadFor(master, 1000);
    all += seen;
    QList<QByteArray> draws = seen.split('\r');
    draws.removeFirst();  // the end of a draw begun before
    ASSERT_GE(draws.size(), 3) << seen.toStdString();
    bool whole = false;
    for (const QByteArray& draw : draws) {
      EXPECT_LT(draw.size(), width) << '"' << draw.toStdString() << '"';
      EXPECT_TRUE(draw.startsWith(QByteArray("playing ").left(width - 1))) << draw.toStdString();
      whole = whole || draw.trimmed().endsWith(" Hz");
    }
    EXPECT_EQ(whole, width == 60) << "the line is cut only where it does not fit";
  }
  ASSERT_TRUE(p.waitForFinished(15000));
  all += ReadFor(master, 200);
  ::close(master);
  EXPECT_EQ(p.exitCode(), kExitDone);
  EXPECT_EQ(all.count('\n'), 1) << all.toStdString();
  EXPECT_TRUE(all.endsWith('\n')) << all.toStdString();
}

TEST(PulsePlay, SoundsAsTheRenderOfTheSameSettings) { PlaySoundsAsTheRender(System::kPulse); }
TEST(PulsePlay, CtrlCAndSigtermStopWithStatus0) { SignalStopsAtOnceWithStatus0(System::kPulse); }
TEST(PulsePlay, KilledServerGivesTheInterruptedStatus) { KilledServerGivesTheInterruptedStatus(System::kPulse); }
TEST(PulsePlay, FreezeGivesTheInterruptedStatusAndOneLine) { FreezeGivesTheInterruptedStatusAndOneLine(System::kPulse); }

TEST(PipeWirePlay, SoundsAsTheRenderOfTheSameSettings) { PlaySoundsAsTheRender(System::kPipeWire); }
TEST(PipeWirePlay, CtrlCAndSigtermStopWithStatus0) { SignalStopsAtOnceWithStatus0(System::kPipeWire); }
TEST(PipeWirePlay, KilledServerGivesTheInterruptedStatus) { KilledServerGivesTheInterruptedStatus(System::kPipeWire); }
TEST(PipeWirePlay, FreezeGivesTheInterruptedStatusAndOneLine)
{
  FreezeGivesTheInterruptedStatusAndOneLine(System::kPipeWire);
}

TEST(JackPlay, SoundsAsTheRenderOfTheSameSettings) { PlaySoundsAsTheRender(System::kJack); }
TEST(JackPlay, CtrlCAndSigtermStopWithStatus0) { SignalStopsAtOnceWithStatus0(System::kJack); }
TEST(JackPlay, KilledServerGivesTheInterruptedStatus) { KilledServerGivesTheInterruptedStatus(System::kJack); }
TEST(JackPlay, FreezeGivesTheInterruptedStatusAndOneLine) { FreezeGivesTheInterruptedStatusAndOneLine(System::kJack); }

TEST(AlsaPlay, SoundsAsTheRenderOfTheSameSettings) { PlaySoundsAsTheRender(System::kAlsa); }
TEST(AlsaPlay, CtrlCAndSigtermStopWithStatus0) { SignalStopsAtOnceWithStatus0(System::kAlsa); }

}  // namespace
