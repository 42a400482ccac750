// The outputs of a PulseAudio server (and PipeWire's) of the test's own, and where the window
// plays on them: a chosen sink that goes away while it plays stops the run
// and plays nowhere else; sinks described alike are each listed, and the
// server's default is the default; a frozen server is named, never
// replaced by another system's output.
#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string_view>

#include "controls/trackbar.h"
#include "devices/device_choice.h"
#include "devices/waveout_rtaudio.h"
#include "tests/app/playback_support.h"
#include "tests/app/test_render_support.h"
#include "tests/app/test_sound_systems.h"

namespace {

using wavetest::OwnServer;
using wavetest::System;

// pactl's answer, on the server this process sees.
QByteArray Pactl(const QStringList& args)
{
  QProcess p;
  p.start(QStringLiteral("pactl"), args);
  if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    ADD_FAILURE() << "pactl " << args.join(QLatin1Char(' ')).toStdString() << ": "
                  << p.readAllStandardError().toStdString();
    return {};
  }
  return p.readAllStandardOutput().trimmed();
}

// A null sink of the test's own (described as the server's own one is);
// its module's index.
QString LoadSink(const char* name, int rate = 44100)
{
  return QString::fromUtf8(Pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                  QStringLiteral("sink_name=%1").arg(QLatin1String(name)),
                                  QStringLiteral("rate=%1").arg(rate), QStringLiteral("channels=2"),
                                  QStringLiteral("format=s16le"), QStringLiteral("norewinds=1")}));
}

// The names of the sinks the server's streams play on now.
QStringList SinksPlayedOn()
{
  QMap<QString, QString> sink_names;  // index -> name
  for (const QByteArray& line : Pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")})
                                    .split('\n')) {
    const QList<QByteArray> f = line.split('\t');
    if (f.size() > 1)
      sink_names[QString::fromUtf8(f[0])] = QString::fromUtf8(f[1]);
  }
  QStringList on;
  for (const QByteArray& line :
       Pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")}).split('\n')) {
    const QList<QByteArray> f = line.split('\t');
    if (f.size() > 1)
      on << sink_names.value(QString::fromUtf8(f[1]), QString::fromUtf8(f[1]));
  }
  return on;
}

// Whether the sink of that name plays a stream now.
bool SinkRunning(const QString& name)
{
  for (const QByteArray& line : Pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")})
                                    .split('\n')) {
    const QList<QByteArray> f = line.split('\t');
    if (f.size() > 4 && QString::fromUtf8(f[1]) == name)
      return f.back().trimmed() == "RUNNING";
  }
  return false;
}

std::optional<OutputDevice> Listed(const std::string& key)
{
  for (const OutputDevice& d : ListOutputDevices())
    if (d.key == key)
      return d;
  return std::nullopt;
}

struct WindowOnDevice {
  GlobalMemory memory;
  RecordingDialogs dialogs;
  RtAudioWaveOut device;
  TfQuorvox f{QuorvoxPlatform{memory, dialogs, device, true}};

  // A full-scale tone, started; true once the window plays.
  bool Start()
  {
    f.TimerTimer(&f);
    f.grpSweepSpeed->SetItemIndex(kNoSweep);
    f.tkbLeftLevel->SetPosition(0);
    f.btnStartClick(&f);
    return RunUntil([&] { return f.btnStart->text() == QStringLiteral("&STOP"); }, 5000);
  }
};

bool Silent(const std::vector<std::int16_t>& samples)
{
  return std::all_of(samples.begin(), samples.end(), [](std::int16_t s) { return s == 0; });
}

// --device on a sink that is unloaded while it plays: the server may not
// move the stream to the other sink. The window stops and says so, and the
// other sink (recorded throughout) hears nothing.
void ChosenSinkThatGoesStopsTheRunAndPlaysNowhereElse(System system)
{
  OwnServer server(system);
  ASSERT_TRUE(server.Start());
  const QString module = LoadSink("chosen");
  ASSERT_FALSE(module.isEmpty());
  wavetest::MonitorRecorder other;  // testsink, the server's default
  ASSERT_TRUE(other.Start());
  const std::optional<OutputDevice> chosen = Listed("chosen");
  ASSERT_TRUE(chosen);

  WindowOnDevice w;
  w.device.ChooseDevice(*chosen);
  ASSERT_TRUE(w.Start()) << w.dialogs.warnings.join(QLatin1Char(' ')).toStdString();
  RunUntil([] { return false; }, 300);
  EXPECT_EQ(SinksPlayedOn(), QStringList{QStringLiteral("chosen")});
  Pactl({QStringLiteral("unload-module"), module});
  ASSERT_TRUE(RunUntil([&] { return !w.dialogs.messages.isEmpty(); }, 5000)) << "no word of the lost sink";
  EXPECT_TRUE(w.dialogs.messages.front().startsWith(QLatin1String("The sound device stopped working")))
      << w.dialogs.messages.front().toStdString();
  EXPECT_EQ(w.f.btnStart->text(), QStringLiteral("&Start"));
  RunUntil([] { return false; }, 500);
  EXPECT_TRUE(SinksPlayedOn().isEmpty()) << SinksPlayedOn().join(QLatin1Char(' ')).toStdString();
  const std::vector<std::int16_t> heard = other.Stop();
  EXPECT_GT(heard.size(), 44100u);
  EXPECT_TRUE(Silent(heard)) << "the tone reached the other sink";

  // Start again: the chosen sink is not there, and nothing plays elsewhere.
  w.f.btnStartClick(&w.f);
  EXPECT_EQ(w.dialogs.warnings.size(), 1) << "Start says the device is not there";
  EXPECT_EQ(w.f.btnStart->text(), QStringLiteral("&Start"));
  EXPECT_TRUE(SinksPlayedOn().isEmpty());
}

// Without --device the window plays where the desktop plays: when the
// default sink goes, on the server's new default, as every other program's
// stream does.
void WithoutAChoiceTheDefaultGoingMovesToTheNewDefault(System system)
{
  OwnServer server(system);
  ASSERT_TRUE(server.Start());
  const QString module = LoadSink("first");
  Pactl({QStringLiteral("set-default-sink"), QStringLiteral("first")});
  WindowOnDevice w;
  ASSERT_TRUE(w.Start());
  RunUntil([] { return false; }, 300);
  EXPECT_EQ(SinksPlayedOn(), QStringList{QStringLiteral("first")});
  Pactl({QStringLiteral("unload-module"), module});
  RunUntil([] { return false; }, 500);
  EXPECT_TRUE(w.dialogs.messages.isEmpty()) << w.dialogs.messages.join(QLatin1Char(' ')).toStdString();
  EXPECT_EQ(w.f.btnStart->text(), QStringLiteral("&STOP"));
  EXPECT_EQ(SinksPlayedOn(), QStringList{QStringLiteral("testsink")});
  w.f.btnStartClick(&w.f);
  EXPECT_TRUE(RunUntil([&] { return w.f.btnStart->text() == QStringLiteral("&Start"); }, 5000));
}

TEST(PulseOutputs, ChosenSinkThatGoesStopsTheRunAndPlaysNowhereElse)
{
  ChosenSinkThatGoesStopsTheRunAndPlaysNowhereElse(System::kPulse);
}
TEST(PulseOutputs, WithoutAChoiceTheDefaultGoingMovesToTheNewDefault)
{
  WithoutAChoiceTheDefaultGoingMovesToTheNewDefault(System::kPulse);
}
TEST(PipeWireOutputs, ChosenSinkThatGoesStopsTheRunAndPlaysNowhereElse)
{
  ChosenSinkThatGoesStopsTheRunAndPlaysNowhereElse(System::kPipeWire);
}
TEST(PipeWireOutputs, WithoutAChoiceTheDefaultGoingMovesToTheNewDefault)
{
  WithoutAChoiceTheDefaultGoingMovesToTheNewDefault(System::kPipeWire);
}

// A signal played exactly on the default sink may be moved (its sink
// goes, or someone moves it) only to a sink that takes it as it is: to one
// at another rate the play ends with its one line rather than go on
// converted; to one alike it plays on.
void AnExactPlayMovedToASinkThatWouldConvertEnds(System system)
{
  OwnServer server(system);
  ASSERT_TRUE(server.Start());
  ASSERT_FALSE(LoadSink("alike").isEmpty());
  ASSERT_FALSE(LoadSink("at48000", 48000).isEmpty());
  for (const char* to : {"alike", "at48000"}) {
    SCOPED_TRACE(to);
    QProcess p;
    QProcessEnvironment env = rendertest::Headless();
    env.insert(QStringLiteral("PULSE_SERVER"), qEnvironmentVariable("PULSE_SERVER"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUORVOX_PROGRAM), {"--signal", "sine", "--seconds", "60", "--play", "--quiet"});
    ASSERT_TRUE(p.waitForStarted());
    // Moved once it plays: PipeWire's session manager places a new stream
    // after it appears (where the last one of the program was moved to),
    // and a move before that may be undone.
    ASSERT_TRUE(RunUntil(
        [] {
          const QStringList on = SinksPlayedOn();
          return on.size() == 1 && SinkRunning(on.front());
        },
        20000));
    const QByteArray input = Pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")})
                                 .split('\t')
                                 .front();
    Pactl({QStringLiteral("move-sink-input"), QString::fromUtf8(input), QLatin1String(to)});
    const bool alike = std::string_view(to) == "alike";
    if (alike) {
      // PipeWire moves it when its session manager links it again, which
      // on a busy machine may take seconds: bounded only so a hang fails.
      EXPECT_TRUE(RunUntil([] { return SinksPlayedOn() == QStringList{QStringLiteral("alike")}; }, 20000))
          << SinksPlayedOn().join(QLatin1Char(' ')).toStdString();
      EXPECT_FALSE(p.waitForFinished(1000)) << p.readAllStandardError().toStdString();
      ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
      ASSERT_TRUE(p.waitForFinished(5000));
      EXPECT_EQ(p.exitCode(), kExitDone);
      EXPECT_EQ(p.readAllStandardError().toStdString(), "");
      continue;
    }
    EXPECT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), kExitInterrupted);
    const QStringList lines = QString::fromUtf8(p.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("quorvox: the sound was interrupted: "))) << lines[0].toStdString();
  }
}

TEST(PulseOutputs, AnExactPlayMovedToASinkThatWouldConvertEnds)
{
  AnExactPlayMovedToASinkThatWouldConvertEnds(System::kPulse);
}
// Not on PipeWire: there a move asked for once the stream plays is now and
// then never made (the stream stays on its sink for good), so the test
// would not know whether a move came.

// Two sinks described alike ("Null Output"): both listed, each choosable,
// the server's default marked, and the window plays on that one.
TEST(PulseOutputs, SinksDescribedAlikeAreEachListedAndTheDefaultIsTheServers)
{
  OwnServer server(System::kPulse);
  ASSERT_TRUE(server.Start());
  ASSERT_FALSE(LoadSink("second").isEmpty());
  for (const char* default_sink : {"testsink", "second"}) {
    SCOPED_TRACE(default_sink);
    Pactl({QStringLiteral("set-default-sink"), QLatin1String(default_sink)});
    const std::vector<OutputDevice> devices = ListOutputDevices();
    std::vector<std::string> names;
    for (const OutputDevice& d : devices) {
      names.push_back(d.name);
      if (d.is_default) {
        EXPECT_EQ(d.key, default_sink);
      }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Null Output (testsink)", "Null Output (second)"}));
    EXPECT_EQ(std::count_if(devices.begin(), devices.end(), [](const auto& d) { return d.is_default; }), 1);

    WindowOnDevice w;
    ASSERT_TRUE(w.Start());
    EXPECT_EQ(SinksPlayedOn(), QStringList{QLatin1String(default_sink)});
    w.f.btnStartClick(&w.f);
    ASSERT_TRUE(RunUntil([&] { return w.f.btnStart->text() == QStringLiteral("&Start"); }, 5000));
  }
  // Each one by the listing's number and by its name.
  for (const char* asked : {"1", "pulse:null output (second)", "(testsink)"}) {
    SCOPED_TRACE(asked);
    const std::vector<OutputDevice> devices = ListOutputDevices();
    const DeviceChoice choice = ChooseOutputDevice(devices, asked);
    ASSERT_NE(choice.device, nullptr) << choice.error;
    WindowOnDevice w;
    w.device.ChooseDevice(*choice.device);
    ASSERT_TRUE(w.Start());
    EXPECT_EQ(SinksPlayedOn(), QStringList{QString::fromStdString(choice.device->key)});
    w.f.btnStartClick(&w.f);
    ASSERT_TRUE(RunUntil([&] { return w.f.btnStart->text() == QStringLiteral("&Start"); }, 5000));
  }
}

// A frozen PulseAudio server beside a JACK server, run as the program: each
// listing names it, run after run (its socket's queue fills after the
// first runs, when it fails at once rather than hang), and --device never
// finds JACK's output where the server's may have been meant.
TEST(PulseOutputs, FrozenServerIsNamedAndNeverReplaced)
{
  OwnServer pulse(System::kPulse);
  ASSERT_TRUE(pulse.Start());
  const QString pulse_server = qEnvironmentVariable("PULSE_SERVER");
  OwnServer jack(System::kJack);
  ASSERT_TRUE(jack.Start());
  QProcessEnvironment env = rendertest::Headless();
  env.insert(QStringLiteral("PULSE_SERVER"), pulse_server);
  env.insert(QStringLiteral("JACK_DEFAULT_SERVER"), qEnvironmentVariable("JACK_DEFAULT_SERVER"));
  env.insert(QStringLiteral("ALSA_CONFIG_PATH"), qEnvironmentVariable("ALSA_CONFIG_PATH"));  // no ALSA device
  QTemporaryDir dir;
  pulse.Freeze();
  for (int run = 0; run < 4; ++run) {
    SCOPED_TRACE(run);
    QElapsedTimer t;
    t.start();
    const rendertest::Run listed = rendertest::RunIn(dir.path(), {QStringLiteral("--list-devices")}, env);
    EXPECT_EQ(listed.code, 0) << listed.err.toStdString() << " after " << t.elapsed() << " ms";
    EXPECT_EQ(listed.err.toStdString(), "quorvox: pulse did not answer within 3 s and is left out\n");
    EXPECT_TRUE(listed.out.startsWith("0\tjack\tsystem")) << listed.out.toStdString();
  }
  const struct {
    const char* asked;
    int code;
    const char* says;
  } cases[] = {
      {"0", 2, "quorvox: --device 0: pulse did not answer within 3 s, so the listing's numbers are not those it had"},
      {"pulse", 2, "quorvox: --device pulse: pulse did not answer within 3 s\n"},
      {"pulse:", 2, "quorvox: --device pulse:: pulse did not answer within 3 s\n"},
      {"system", 2, "quorvox: --device system: pulse did not answer within 3 s and may hold another such output"},
      {"jack:system", 1, "quorvox: no display to open the window on"},  // found; then no display
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    QElapsedTimer t;
    t.start();
    const rendertest::Run run =
        rendertest::RunIn(dir.path(), {QStringLiteral("--device"), QString::fromUtf8(c.asked)}, env);
    // How long it took tells a system given up at the listing's bound from
    // one whose client library gave up sooner (libjack waits about 1 s for
    // its listener thread to start), should JACK's output be missing.
    EXPECT_EQ(run.code, c.code) << run.err.toStdString() << " after " << t.elapsed() << " ms";
    EXPECT_TRUE(run.err.startsWith(c.says)) << run.err.toStdString() << " after " << t.elapsed() << " ms";
    EXPECT_EQ(run.ErrLines().size(), 1);
  }
  pulse.Thaw();
}

// Starts and stops on the default output, as a long session makes them:
// the heap holds no more after them than before (RtAudio's listing left a
// PulseAudio reply behind at every Start). QUORVOX_START_CYCLES sets how
// many (300 unless given).
TEST(PulseOutputs, StartsAndStopsLeaveTheHeapAsItWas)
{
  OwnServer server(System::kPulse);
  ASSERT_TRUE(server.Start());
  const int cycles = qEnvironmentVariableIsSet("QUORVOX_START_CYCLES") ? qEnvironmentVariableIntValue("QUORVOX_START_CYCLES") : 300;
  WindowOnDevice w;
  const auto cycle = [&] {
    w.f.btnStartClick(&w.f);
    EXPECT_TRUE(RunUntil([&] { return w.f.btnStart->text() == QStringLiteral("&STOP"); }, 5000));
    w.f.btnStartClick(&w.f);
    EXPECT_TRUE(RunUntil([&] { return w.f.btnStart->text() == QStringLiteral("&Start"); }, 5000));
  };
  ASSERT_TRUE(w.Start());
  w.f.btnStartClick(&w.f);
  ASSERT_TRUE(RunUntil([&] { return w.f.btnStart->text() == QStringLiteral("&Start"); }, 5000));
  for (int i = 0; i < 50; ++i)  // caches and pools settle
    cycle();
  RunUntil([] { return false; }, 300);
  const auto heap = [] { return static_cast<double>(mallinfo2().uordblks); };
  const auto rss_kb = [] {
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray& line : f.readAll().split('\n'))
      if (line.startsWith("VmRSS:"))
        return line.mid(6).trimmed().split(' ').front().toDouble();
    return 0.0;
  };
  const double heap0 = heap(), rss0 = rss_kb();
  QElapsedTimer t;
  t.start();
  for (int i = 0; i < cycles && !HasFailure(); ++i)
    cycle();
  RunUntil([] { return false; }, 300);  // closes still under way finish
  const double per_cycle = (heap() - heap0) / cycles;
  std::printf("[ measured ] %d starts and stops in %.1f s: heap %+.1f bytes a start (%.0f to %.0f kB), "
              "resident %.1f to %.1f MB\n",
              cycles, t.elapsed() / 1000.0, per_cycle, heap0 / 1024, heap() / 1024, rss0 / 1024, rss_kb() / 1024);
  EXPECT_LT(per_cycle, 64.0) << "the heap grows with each Start";
}

}  // namespace
