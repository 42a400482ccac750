// The sound systems under test, each as the harness (scripts/run-tests.sh)
// runs it: PulseAudio and PipeWire with a null sink recorded through its
// monitor, JACK with a recorder client the window plays into. Bare ALSA has
// no server: each test gets an ALSA configuration of its own whose default
// device is the "file" plugin over a card in user space (tests/alsa_card),
// and reads the file. A test points this process at one system alone for its
// scope, records what reaches the system's sink, and can start a server of
// its own to kill.
//
// Suites are named after their system (Pulse*, PipeWire*, Jack*, Alsa*):
// ctest runs each system's suites one at a time.
#pragma once

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <jack/jack.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <bit>
#include <string>
#include <vector>

#include "devices/sound_systems.h"
#include "tests/app/test_waveout_pulse.h"

namespace wavetest {

enum class System { kPulse, kPipeWire, kJack, kAlsa };

inline const char* NameOf(System s)
{
  switch (s) {
  case System::kPulse: return "PulseAudio";
  case System::kPipeWire: return "PipeWire";
  case System::kJack: return "JACK";
  case System::kAlsa: return "ALSA";
  }
  return "";
}

inline const char* ScriptName(System s)
{
  switch (s) {
  case System::kPulse: return "pulse";
  case System::kPipeWire: return "pipewire";
  case System::kJack: return "jack";
  case System::kAlsa: return "alsa";
  }
  return "";
}

// The client environment a server directory's env file holds.
inline std::vector<std::pair<QByteArray, QByteArray>> ServerEnv(const QString& dir)
{
  std::vector<std::pair<QByteArray, QByteArray>> vars;
  QFile f(dir + QStringLiteral("/env"));
  if (f.open(QIODevice::ReadOnly))
    for (const QByteArray& line : f.readAll().split('\n'))
      if (const int eq = line.indexOf('='); eq > 0)
        vars.emplace_back(line.left(eq), line.mid(eq + 1));
  return vars;
}

// This process, for a scope, sees one system only: the server in `dir` (or,
// for PulseAudio, the one PULSE_SERVER names), no other server, and an
// ALSA with no device of its own, unless `dir` holds an ALSA configuration.
class OnlySystem {
public:
  OnlySystem(System system, const QString& dir)
  {
    const QByteArray nowhere_pulse = "unix:" + QFile::encodeName(alsa_.filePath(QStringLiteral("no-server")));
    const QByteArray nowhere_jack = "quorvox-no-server";
    QByteArray alsa_config = QFile::encodeName(alsa_.filePath(QStringLiteral("alsa.conf")));
    QFile(alsa_.filePath(QStringLiteral("alsa.conf"))).open(QIODevice::WriteOnly);
    if (system == System::kAlsa)
      alsa_config = QFile::encodeName(dir + QStringLiteral("/asound.conf"));
    std::optional<QByteArray> pulse, jack;
    for (const auto& [name, value] : ServerEnv(dir)) {
      if (name == "PULSE_SERVER")
        pulse = value;
      if (name == "JACK_DEFAULT_SERVER")
        jack = value;
    }
    if (system == System::kPulse && !pulse)
      pulse = qgetenv("PULSE_SERVER");
    const QByteArray pulse_value = pulse.value_or(nowhere_pulse);
    const QByteArray jack_value = jack.value_or(nowhere_jack);
    env_.push_back(std::make_unique<ScopedEnv>("PULSE_SERVER", &pulse_value));
    env_.push_back(std::make_unique<ScopedEnv>("JACK_DEFAULT_SERVER", &jack_value));
    env_.push_back(std::make_unique<ScopedEnv>("ALSA_CONFIG_PATH", &alsa_config));
  }

private:
  QTemporaryDir alsa_;
  std::vector<std::unique_ptr<ScopedEnv>> env_;
};

// The harness's server of a system: its directory, or why there is none.
inline testing::AssertionResult HarnessServer(System system, QString& dir)
{
  if (system == System::kPulse) {
    dir.clear();
    return TestServer();
  }
  if (system == System::kAlsa)
    return testing::AssertionFailure() << "bare ALSA has no server: use AlsaCard";
  const char* var = system == System::kPipeWire ? "QUORVOX_TEST_PIPEWIRE" : "QUORVOX_TEST_JACK";
  const QString state = qEnvironmentVariable(var);
  if (state.isEmpty())
    return testing::AssertionFailure() << "no test " << NameOf(system) << " server: " << var
                                       << " is not set. Run the suite through ./test or scripts/run-tests.sh, which "
                                          "start one.";
  if (!QDir(state).exists())
    return testing::AssertionFailure() << "no test " << NameOf(system) << " server: " << state.toStdString();
  dir = state;
  return testing::AssertionSuccess();
}

// An ALSA configuration of a test's own: "default" is the file plugin over
// the user-space test card at `rate`, with `channels` in `formats` (ALSA's
// names: "S16_LE S32_LE FLOAT_LE"), and its control opens as a card's.
// Played() holds what was written, as it was written.
class AlsaCard {
public:
  explicit AlsaCard(int rate = 44100, int channels = 2, const char* formats = "S16_LE")
  {
    Write(rate, channels, formats);
  }
  bool Ready() const { return dir_.isValid(); }
  QString Dir() const { return dir_.path(); }
  QString Played() const { return dir_.filePath(QStringLiteral("played.raw")); }

  // The card and its configuration gone, as on a machine without either.
  // ALSA reads its configuration again when the file's time changes, and
  // tells the time in whole seconds.
  void Remove()
  {
    QFile f(dir_.filePath(QStringLiteral("asound.conf")));
    f.open(QIODevice::ReadWrite | QIODevice::Truncate);
    f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
  }

private:
  void Write(int rate, int channels, const char* formats)
  {
    QFile f(dir_.filePath(QStringLiteral("asound.conf")));
    if (!f.open(QIODevice::WriteOnly))
      return;
    const QByteArray card = QUORVOX_TEST_CARD;
    f.write("pcm_type.quorvox_test_card { lib \"" + card + "\" }\n"
            "ctl_type.quorvox_test_card { lib \"" + card + "\" }\n"
            "pcm.!default {\n  type file\n  slave.pcm { type quorvox_test_card rate " + QByteArray::number(rate) +
            " channels " + QByteArray::number(channels) + " formats \"" + formats + "\" }\n  file \"" + QFile::encodeName(Played()) + "\"\n  format raw\n}\n"
            "ctl.!default { type quorvox_test_card }\n");
  }

  QTemporaryDir dir_;
};

// The test sink of a system for one test: the harness's server, or for bare
// ALSA a card of the test's own (kept in `card`). `dir` gets its directory.
inline testing::AssertionResult TestSink(System system, std::optional<AlsaCard>& card, QString& dir)
{
  if (system != System::kAlsa)
    return HarnessServer(system, dir);
  card.emplace();
  if (!card->Ready())
    return testing::AssertionFailure() << "no temporary directory";
  dir = card->Dir();
  return testing::AssertionSuccess();
}

// A JACK client with inputs (two unless asked otherwise) that keeps every
// frame it is given: its first two channels as 16-bit samples (RtAudio
// hands JACK sample / 32768, so this is exact), and, asked to, every
// channel as the floats JACK carried (a converted or exact stream's).
// Its name is its own: the server renames a client whose name is taken
// (one of an earlier test's that it has not yet let go), and an output
// looked up by the usual name would then be the other's, which nobody hears.
class JackRecorder {
public:
  static constexpr unsigned kMaxChannels = 8;

  ~JackRecorder() { Close(); }

  const std::string& Name() const { return name_; }

  // `exact`: keeps the floats too, for `seconds` at `rate` from the first
  // sound, so a player slow to start on a loaded machine is heard whole.
  testing::AssertionResult Start(bool exact = false, int seconds = 20, int rate = 48000, unsigned channels = 2)
  {
    static int made = 0;
    name_ = "quorvox-recorder-" + std::to_string(::getpid()) + "-" + std::to_string(++made);
    channels_ = std::clamp(channels, 1u, kMaxChannels);
    samples_.assign(std::size_t{60} * 44100 * 2, 0);
    floats_.assign(exact ? std::size_t{channels_} * seconds * rate : 0, 0.f);
    client_ = jack_client_open(name_.c_str(), static_cast<jack_options_t>(JackNoStartServer | JackUseExactName),
                               nullptr);
    if (!client_)
      return testing::AssertionFailure() << "the JACK recorder " << name_ << " found no server or its name taken";
    for (unsigned c = 0; c < channels_; ++c) {
      in_[c] = jack_port_register(client_, ("in_" + std::to_string(c + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                  JackPortIsInput, 0);
      if (!in_[c])
        return testing::AssertionFailure() << "the JACK recorder's port " << c + 1 << " was refused";
    }
    jack_set_process_callback(client_, &JackRecorder::Process, this);
    jack_set_xrun_callback(
        client_,
        [](void* arg) {
          static_cast<JackRecorder*>(arg)->xruns_.fetch_add(1, std::memory_order_relaxed);
          return 0;
        },
        this);
    if (jack_activate(client_) != 0)
      return testing::AssertionFailure() << "the JACK recorder could not start";
    return testing::AssertionSuccess();
  }

  std::vector<std::int16_t> Stop()
  {
    Close();
    const std::size_t n = std::min(frames_.load(), samples_.size() / 2);
    return std::vector<std::int16_t>(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(2 * n));
  }

  // The cycles the server reported late, any client's (a recording that
  // jumps with none was not lost to the server's timing); any thread may ask.
  int Xruns() const { return xruns_.load(std::memory_order_relaxed); }

  // Frames the recorder has been given so far; any thread may ask.
  std::size_t FramesNow() const { return frames_.load(std::memory_order_acquire); }

  // Whether anything but silence has reached it yet; any thread may ask.
  bool Heard() const
  {
    const std::size_t n = std::min(FramesNow(), samples_.size() / 2);
    return std::any_of(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(2 * n),
                       [](std::int16_t v) { return v != 0; });
  }

  // After Stop: what JACK carried, float for float, interleaved, from the
  // recorder's first frame (the silence before the first sound as zeros).
  std::vector<float> Floats() const
  {
    const std::size_t frames = frames_.load();
    if (!sounding_.load())
      return std::vector<float>(channels_ * std::min(frames, floats_.size() / channels_), 0.f);
    const std::size_t kept = std::min(frames - first_, floats_.size() / channels_);
    std::vector<float> all(channels_ * first_, 0.f);
    all.insert(all.end(), floats_.begin(), floats_.begin() + static_cast<std::ptrdiff_t>(channels_ * kept));
    return all;
  }

private:
  void Close()
  {
    if (client_) {
      jack_deactivate(client_);
      jack_client_close(client_);
      client_ = nullptr;
    }
  }

  static int Process(jack_nframes_t n, void* arg)
  {
    auto* self = static_cast<JackRecorder*>(arg);
    const unsigned channels = self->channels_;
    const std::size_t at = self->frames_.load(std::memory_order_relaxed);
    const float* in[kMaxChannels];
    for (unsigned c = 0; c < channels; ++c)
      in[c] = static_cast<const float*>(jack_port_get_buffer(self->in_[c], n));
    if (!self->floats_.empty() && !self->sounding_.load(std::memory_order_relaxed))
      for (jack_nframes_t i = 0; i < n && !self->sounding_.load(std::memory_order_relaxed); ++i)
        for (unsigned c = 0; c < channels; ++c)
          if (std::bit_cast<std::uint32_t>(in[c][i]) != 0) {  // -0.0 is a sound's sample too
            self->first_ = at + i;
            self->sounding_.store(true, std::memory_order_release);
            break;
          }
    const bool sounding = self->sounding_.load(std::memory_order_relaxed);
    for (unsigned c = 0; c < channels; ++c)
      for (jack_nframes_t i = 0; i < n; ++i) {
        if (c < 2 && 2 * (at + i) + 1 < self->samples_.size())
          self->samples_[2 * (at + i) + c] = static_cast<std::int16_t>(std::lrintf(in[c][i] * 32768.f));
        if (sounding && at + i >= self->first_ && channels * (at + i - self->first_) + c < self->floats_.size())
          self->floats_[channels * (at + i - self->first_) + c] = in[c][i];
      }
    self->frames_.store(at + n, std::memory_order_release);
    return 0;
  }

  std::string name_;
  jack_client_t* client_ = nullptr;
  unsigned channels_ = 2;
  jack_port_t* in_[kMaxChannels] = {};
  std::vector<std::int16_t> samples_;
  std::vector<float> floats_;
  std::atomic<std::size_t> frames_{0};
  std::atomic<bool> sounding_{false};  // floats_ holds from first_ on
  std::size_t first_ = 0;
  std::atomic<int> xruns_{0};
};

// Records what reaches a system's test sink. PulseAudio and PipeWire: the
// null sink's monitor, the window on the default output. JACK: a recorder
// client, the window pinned to it (a client that connects itself to the
// window's ports could do so only after they start to play).
class SinkRecorder {
public:
  // `dir`: the ALSA card's, for bare ALSA.
  explicit SinkRecorder(System system, QString dir = {}) : system_(system), dir_(std::move(dir)) {}

  // For JACK, also finds the recorder among the outputs a player lists:
  // a player given no output would play on, heard by nobody.
  testing::AssertionResult Start()
  {
    switch (system_) {
    case System::kJack: {
      const testing::AssertionResult started = jack_.Start();
      if (!started)
        return started;
      std::string listed;
      for (const OutputDevice& d : SystemOutputs("jack")) {
        if (d.name == jack_.Name())
          device_ = d;
        listed += " \"" + d.name + "\"";
      }
      if (!device_)
        return testing::AssertionFailure() << "the JACK recorder " << jack_.Name()
                                           << " is not among the outputs listed:" << listed;
      return started;
    }
    case System::kAlsa: return testing::AssertionSuccess();  // ALSA writes the file from each open on
    default: return monitor_.Start();
    }
  }

  std::vector<std::int16_t> Stop()
  {
    if (system_ == System::kJack)
      return jack_.Stop();
    if (system_ != System::kAlsa)
      return monitor_.Stop();
    QFile f(dir_ + QStringLiteral("/played.raw"));
    std::vector<std::int16_t> samples;
    if (f.open(QIODevice::ReadOnly)) {
      const QByteArray bytes = f.readAll();
      samples.resize(static_cast<std::size_t>(bytes.size()) / 4 * 2);
      std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
    }
    return samples;
  }

  // The output the window must play on; nothing for the default one.
  std::optional<OutputDevice> Device() const { return device_; }

  // JACK: waits, within `ms`, for the first sound to reach the recorder, so
  // that what a test does next finds the play sounding however slowly a
  // loaded machine started it. The other systems' recorders say yes.
  bool SoundWithin(int ms) const
  {
    if (system_ != System::kJack)
      return true;
    QElapsedTimer t;
    t.start();
    while (!jack_.Heard()) {
      if (t.elapsed() >= ms)
        return false;
      QThread::msleep(20);
    }
    return true;
  }

private:
  System system_;
  QString dir_;
  MonitorRecorder monitor_;
  JackRecorder jack_;
  std::optional<OutputDevice> device_;
};

// A server of a test's own, started by scripts/sound-server.sh, for tests
// that kill or freeze it; this process sees it alone while it lives.
class OwnServer {
public:
  // For PulseAudio and PipeWire, the null sink's channels and sample
  // format as the servers name it (s16le, s24le, float32le).
  explicit OwnServer(System system, int rate = 44100, int channels = 2, const char* format = "s16le")
      : system_(system), rates_(QString::number(rate)), channels_(channels), format_(QString::fromLatin1(format))
  {
  }
  // PipeWire whose graph may run at any of `rates` ("48000,96000"), at the
  // first until a stream asks for another; its null sink follows the graph.
  OwnServer(System system, const char* rates, int channels, const char* format)
      : system_(system), rates_(QString::fromLatin1(rates)), channels_(channels), format_(QString::fromLatin1(format))
  {
  }
  ~OwnServer()
  {
    only_.reset();
    Script({QStringLiteral("stop"), Dir()});
  }

  testing::AssertionResult Start()
  {
    if (!dir_.isValid())
      return testing::AssertionFailure() << "no temporary directory";
    QString said;
    if (Script({QString::fromLatin1(ScriptName(system_)), Dir(), rates_, QString::number(channels_), format_},
               &said) != 0)
      return testing::AssertionFailure() << "no " << NameOf(system_) << " server of the test's own: "
                                         << said.toStdString();
    only_.emplace(system_, Dir());
    return testing::AssertionSuccess();
  }

  // The process clients talk to: gone at once, as if it crashed. A JACK
  // server is told to quit instead: one killed outright leaves its entry in
  // the machine's JACK registry in /dev/shm, which holds eight, and runs of
  // the suite would fill it ("Too many servers already active").
  void Kill() { Signal(system_ == System::kJack ? SIGTERM : SIGKILL); }
  void Freeze() { Signal(SIGSTOP); }
  // Whether a player's stream stands on the server, waiting up to `ms`.
  bool StreamWithin(int ms) const
  {
    QElapsedTimer t;
    t.start();
    do {
      QProcess p;
      // JACK: a player's port connected, so its open is done (its ports
      // stand listed a while before that); elsewhere its stream listed.
      if (system_ == System::kJack)
        p.start(QStringLiteral("jack_lsp"), {QStringLiteral("-c")});
      else
        p.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
      if (p.waitForFinished(5000)) {
        const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
        bool players_port = false;
        for (const QByteArray& line : lines) {
          if (line.isEmpty())
            continue;
          const bool connection = line.startsWith(' ') || line.startsWith('\t');
          if (system_ != System::kJack ? !line.startsWith("system:") : connection && players_port)
            return true;
          if (!connection)
            players_port = !line.startsWith("system:");
        }
      }
      QThread::msleep(50);
    } while (t.elapsed() < ms);
    return false;
  }
  void Thaw() { Signal(SIGCONT); }

private:
  QString Dir() const { return dir_.filePath(QStringLiteral("server")); }

  static int Script(const QStringList& args, QString* said = nullptr)
  {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(QUORVOX_SOURCE_DIR "/scripts/sound-server.sh"), args);
    if (!p.waitForFinished(15000)) {
      p.kill();
      p.waitForFinished();
      return -1;
    }
    if (said)
      *said = QString::fromLocal8Bit(p.readAll()).trimmed();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }

  void Signal(int sig)
  {
    QFile f(Dir() + QStringLiteral("/server"));
    if (!f.open(QIODevice::ReadOnly))
      return;
    const pid_t pid = f.readAll().trimmed().toInt();
    if (pid > 0) {
      ::kill(pid, sig);
      if (sig == SIGKILL || sig == SIGTERM)
        for (int i = 0; i < 200 && ::kill(pid, 0) == 0; ++i)
          QThread::msleep(10);  // reaped by init once its script is gone
    }
  }

  System system_;
  QString rates_;
  int channels_;
  QString format_;
  QTemporaryDir dir_;
  std::optional<OnlySystem> only_;
};

}  // namespace wavetest
