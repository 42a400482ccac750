// Real sound in tests: the test sound server that scripts/run-tests.sh
// starts (a PulseAudio server whose null sink "testsink" has a monitor), a
// recorder of that monitor, alignment of a recording with what was played,
// and a private server of a test's own, for tests that kill it.
//
// Test suites that use the shared server are named Pulse*: ctest runs them
// one at a time, as they all record the one sink.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace wavetest {

// Sets (or with a null value unsets) one environment variable for a scope.
class ScopedEnv {
public:
  ScopedEnv(const char* name, const QByteArray* value) : name_(name)
  {
    if (qEnvironmentVariableIsSet(name))
      old_ = qgetenv(name);
    if (value)
      qputenv(name, *value);
    else
      qunsetenv(name);
  }
  ~ScopedEnv()
  {
    if (old_)
      qputenv(name_, *old_);
    else
      qunsetenv(name_);
  }

private:
  const char* name_;
  std::optional<QByteArray> old_;
};

// No sound server (PulseAudio, PipeWire or JACK) and an ALSA without cards
// or a default device, for a scope:
// RtAudio then finds no output at all.
class NoSoundSystem {
public:
  NoSoundSystem()
  {
    const QString config = dir_.filePath(QStringLiteral("alsa.conf"));
    QFile empty(config);
    empty.open(QIODevice::WriteOnly);
    const QByteArray nowhere = "unix:" + dir_.filePath(QStringLiteral("no-server")).toLocal8Bit();
    const QByteArray alsa = config.toLocal8Bit();
    const QByteArray no_jack = "quorvox-no-server";
    pulse_.emplace("PULSE_SERVER", &nowhere);
    cards_.emplace("ALSA_CONFIG_PATH", &alsa);
    jack_.emplace("JACK_DEFAULT_SERVER", &no_jack);
  }
  bool Ready() const { return dir_.isValid(); }

private:
  QTemporaryDir dir_;
  std::optional<ScopedEnv> pulse_;
  std::optional<ScopedEnv> cards_;
  std::optional<ScopedEnv> jack_;
};


// Whether the harness's server is up; when not, the failure says why.
inline testing::AssertionResult TestServer()
{
  const QByteArray state = qgetenv("QUORVOX_TEST_PULSE");
  if (state == "1" && !qgetenv("PULSE_SERVER").isEmpty())
    return testing::AssertionSuccess();
  if (state.isEmpty())
    return testing::AssertionFailure() << "no test sound server: QUORVOX_TEST_PULSE is not set. "
                                          "Run the suite through ./test or scripts/run-tests.sh, which start one.";
  return testing::AssertionFailure() << "no test sound server: " << state.constData();
}

// Runs a command to its end; its exit code, or -1 if it did not run.
inline int Run(const QString& program, const QStringList& args, const QProcessEnvironment& env,
               QByteArray* out = nullptr)
{
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(program, args);
  if (!p.waitForFinished(5000) || p.exitStatus() != QProcess::NormalExit) {
    p.kill();
    p.waitForFinished();
    return -1;
  }
  if (out)
    *out = p.readAllStandardOutput();
  return p.exitCode();
}

// Records the monitor of the test sink (16-bit stereo, 44100 Hz) into a file.
class MonitorRecorder {
public:
  ~MonitorRecorder()
  {
    if (parec_.state() != QProcess::NotRunning) {
      parec_.kill();
      parec_.waitForFinished();
    }
  }

  // Starts recording and returns once the server feeds the recorder.
  testing::AssertionResult Start()
  {
    if (!dir_.isValid())
      return testing::AssertionFailure() << "no temporary directory";
    parec_.setStandardOutputFile(dir_.filePath(QStringLiteral("monitor.raw")));
    // A short latency, or the tail of the recording is lost.
    parec_.start(QStringLiteral("parec"), {QStringLiteral("--raw"), QStringLiteral("--latency-msec=20"),
                                           QStringLiteral("-d"), QStringLiteral("testsink.monitor"),
                                           QStringLiteral("--format=s16le"), QStringLiteral("--rate=44100"),
                                           QStringLiteral("--channels=2")});
    if (!parec_.waitForStarted(5000))
      return testing::AssertionFailure() << "parec did not start";
    // Listed among the source outputs is not yet recording: its first bytes
    // in the file (the monitor's silence) tell it records.
    const QString file = dir_.filePath(QStringLiteral("monitor.raw"));
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000) {
      if (QFileInfo(file).size() > 0)
        return testing::AssertionSuccess();
      if (parec_.state() == QProcess::NotRunning)
        return testing::AssertionFailure() << "parec ended: " << parec_.readAllStandardError().constData();
      QThread::msleep(20);
    }
    return testing::AssertionFailure() << "parec recorded nothing from testsink.monitor within 5 s";
  }

  // Stops recording; the interleaved samples recorded.
  std::vector<std::int16_t> Stop()
  {
    // SIGINT lets parec write out what it holds; never signal pid 0, the group.
    if (parec_.state() != QProcess::NotRunning && parec_.processId() > 0) {
      ::kill(static_cast<pid_t>(parec_.processId()), SIGINT);
      parec_.waitForFinished(5000);
    }
    QFile f(dir_.filePath(QStringLiteral("monitor.raw")));
    std::vector<std::int16_t> samples;
    if (f.open(QIODevice::ReadOnly)) {
      const QByteArray bytes = f.readAll();
      samples.resize(static_cast<std::size_t>(bytes.size()) / 4 * 2);
      std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
    }
    return samples;
  }

private:
  QTemporaryDir dir_;
  QProcess parec_;
};

// The frame of `recording` where `played` begins: the peak of the cross-
// correlation of the first `probe` frames of `played` over the first
// `search` frames of the recording. Nothing if the recording is too short.
inline std::optional<std::size_t> Align(const std::vector<std::int16_t>& recording,
                                        const std::vector<std::int16_t>& played, std::size_t probe = 1024,
                                        std::size_t search = 3 * 44100)
{
  const std::size_t rec_frames = recording.size() / 2;
  probe = std::min(probe, played.size() / 2);
  if (probe == 0 || rec_frames < probe)
    return std::nullopt;
  const std::size_t last = std::min(search, rec_frames - probe);
  std::optional<std::size_t> best;
  std::int64_t best_sum = 0;
  for (std::size_t k = 0; k <= last; ++k) {
    const std::int16_t* r = recording.data() + 2 * k;
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < 2 * probe; ++i)
      sum += std::int32_t{r[i]} * played[i];
    if (!best || sum > best_sum) {
      best = k;
      best_sum = sum;
    }
  }
  return best;
}

// How many frames of `played` the recording holds unchanged from `at` on.
inline std::size_t MatchingFrames(const std::vector<std::int16_t>& recording, std::size_t at,
                                  std::span<const std::int16_t> played)
{
  std::size_t n = 0;
  while (2 * (at + n) + 1 < recording.size() && 2 * n + 1 < played.size() &&
         recording[2 * (at + n)] == played[2 * n] && recording[2 * (at + n) + 1] == played[2 * n + 1])
    ++n;
  return n;
}

// Where the recording from frame `r` on picks the playback up again, once it
// broke off after `frames` frames: told so that a failure says whether the
// gap was silence put in (nothing lost) or frames lost, and how many.
inline std::string WhereItResumes(const std::vector<std::int16_t>& recording, std::size_t r,
                                  std::span<const std::int16_t> played, std::size_t frames)
{
  constexpr std::size_t kEnough = 256;  // frames that cannot match by chance
  const std::size_t played_frames = played.size() / 2;
  for (std::size_t skip = 0; frames + skip < played_frames && skip <= 44100; ++skip) {
    const std::size_t n = MatchingFrames(recording, r, played.subspan(2 * (frames + skip)));
    if (n >= kEnough || (n > 0 && frames + skip + n == played_frames))
      return skip == 0 ? "; what follows continues the playback: nothing was lost"
                       : "; what follows resumes the playback " + std::to_string(skip) + " frames on: " +
                             std::to_string(skip) + " frames were lost";
  }
  return "; what follows is not the playback within a second of where it broke off";
}

// Whether the recording holds `played` exactly from frame `at` on, and
// nothing but silence after the last frame that follows it: a dropout, a
// slip or a changed sample anywhere fails. `frames` gets how many frames of
// `played` came out before the silence.
inline testing::AssertionResult PlaysExactly(const std::vector<std::int16_t>& recording, std::size_t at,
                                             std::span<const std::int16_t> played, std::size_t& frames)
{
  frames = MatchingFrames(recording, at, played);
  const std::size_t end = at + frames;
  for (std::size_t r = end; 2 * r + 1 < recording.size(); ++r) {
    if (recording[2 * r] != 0 || recording[2 * r + 1] != 0) {
      const std::size_t zeros = r - end;
      return testing::AssertionFailure()
             << "the recording follows the playback for " << frames << " frames, then differs"
             << (zeros ? " after a silence of " + std::to_string(zeros) + " frames" : std::string())
             << " and sounds again at recorded frame " << r << WhereItResumes(recording, r, played, frames);
    }
  }
  return testing::AssertionSuccess();
}

// A PulseAudio server with a null sink, of one test's own, in the same form
// as the harness's; while it runs, PULSE_SERVER points at it.
class PrivateServer {
public:
  ~PrivateServer()
  {
    Kill();
    if (old_address_)
      qputenv("PULSE_SERVER", *old_address_);
    else
      qunsetenv("PULSE_SERVER");
  }

  testing::AssertionResult Start()
  {
    if (!dir_.isValid())
      return testing::AssertionFailure() << "no temporary directory";
    if (qEnvironmentVariableIsSet("PULSE_SERVER"))
      old_address_ = qgetenv("PULSE_SERVER");
    const QString address = QStringLiteral("unix:") + dir_.filePath(QStringLiteral("native"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
    env.insert(QStringLiteral("HOME"), dir_.path());
    env.insert(QStringLiteral("PULSE_SERVER"), address);
    server_.setProcessEnvironment(env);
    server_.setProcessChannelMode(QProcess::MergedChannels);
    server_.start(QStringLiteral("pulseaudio"),
                  {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                   QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-target=stderr"),
                   QStringLiteral("--load=module-native-protocol-unix socket=") + dir_.filePath(QStringLiteral("native")) +
                       QStringLiteral(" auth-anonymous=1"),
                   QStringLiteral("--load=module-null-sink sink_name=testsink rate=44100 channels=2 "
                                  "format=s16le norewinds=1")});
    if (!server_.waitForStarted(5000))
      return testing::AssertionFailure() << "pulseaudio did not start (package pulseaudio)";
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000) {
      if (Run(QStringLiteral("pactl"), {QStringLiteral("info")}, env) == 0) {
        qputenv("PULSE_SERVER", address.toLocal8Bit());
        return testing::AssertionSuccess();
      }
      if (server_.state() == QProcess::NotRunning)
        break;
      QThread::msleep(50);
    }
    return testing::AssertionFailure() << "the private PulseAudio server did not answer: "
                                       << server_.readAll().right(600).constData();
  }

  // Frozen and thawed, as a server stuck in a hung system is.
  void Freeze() { Signal(SIGSTOP); }
  void Thaw() { Signal(SIGCONT); }

  // Gone at once, as if it crashed.
  void Kill()
  {
    if (server_.state() == QProcess::NotRunning)
      return;
    server_.kill();
    server_.waitForFinished(5000);
  }

private:
  void Signal(int sig)
  {
    if (server_.state() != QProcess::NotRunning && server_.processId() > 0)
      ::kill(static_cast<pid_t>(server_.processId()), sig);
  }

  QTemporaryDir dir_;
  QProcess server_;
  std::optional<QByteArray> old_address_;
};

}  // namespace wavetest
