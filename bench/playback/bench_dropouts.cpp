// Playback under load, as a listener hears it: the real window plays a 45 s
// slow sweep (wide range, markers) into a null sink while other work
// competes for the cores (see Load); the sink's monitor is recorded with arrival
// times and compared with what the simulated device records for the same
// settings. paplay, at its default buffering, plays the same samples beside
// it as the yardstick. Needs a PulseAudio or PipeWire server with a sink "testsink"
// (bench/dropouts.sh starts one).
//
// Per run: dropouts (silences the server inserted, or stretches lost),
// silent frames inserted, frames matched of those expected, the underruns
// the device itself counted, Start to first sound at the sink, Stop to
// silence at the sink (medians of 5 short runs), CPU per second of playback
// (the whole process less the thread that takes in the recording; for
// paplay, its process), and from a second, 15 s run with the labels
// watched, how far the readings stand from the sound they name.
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <QCheckBox>
#include <QLabel>

#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/playback/sink_recorder.h"
#include "controls/dialogs.h"
#include "controls/radiogroup.h"
#include "devices/sound_module.h"
#include "devices/waveout_rtaudio.h"
#include "devices/waveout_sim.h"
#include "engine/globalmem.h"
#include "panel/fquorvox.h"
#include "synth/numtext.h"
#include "synth/sweep.h"

namespace {

using sinkrec::Block;
using sinkrec::kBlock;
using sinkrec::kRate;
using sinkrec::NowS;

// Where the sound goes: QUORVOX_BENCH_SINK, as bench/dropouts.sh sets it
// (see sink_recorder.h); the PulseAudio null sink without it.
std::string Sink()
{
  const QByteArray sink = qgetenv("QUORVOX_BENCH_SINK");
  return sink.isEmpty() ? std::string("pulse") : sink.toStdString();
}

class SilentDialogs final : public Dialogs {
public:
  void ShowMessage(const QString& text) override { std::fprintf(stderr, "message: %s\n", qPrintable(text)); }
  void ShowWarning(const QString& text) override { std::fprintf(stderr, "warning: %s\n", qPrintable(text)); }
};

double CpuS(clockid_t clock)
{
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void Spin(int ms)
{
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

void Settle(TfQuorvox& f)
{
  f.TimerTimer(&f);
  f.gbFrequencyRange->SetItemIndex(0);  // wide
  f.grpSweepSpeed->SetItemIndex(2);     // slow
  f.chkOctaveMarker->setChecked(true);
}

// What the simulated device records for the sweep.
std::vector<std::int16_t> Reference()
{
  GlobalMemory memory;
  SilentDialogs dialogs;
  SimWaveOut device;
  TfQuorvox f{QuorvoxPlatform{memory, dialogs, device}};
  Settle(f);
  f.btnStartClick(&f);
  while (device.PlayedFrames() < 180u * 11025 && device.IsOpen())
    QCoreApplication::processEvents();
  if (f.btnStart->text() != QStringLiteral("&Start"))
    f.btnStartClick(&f);
  return device.Played();
}

// JACK: the recording client as an output device, once it has appeared.
std::optional<OutputDevice> JackSink()
{
  for (int tries = 0; Sink() == "jack" && tries < 100; ++tries) {
    for (const OutputDevice& d : SystemOutputs("jack"))
      if (d.name == sinkrec::kJackClient)
        return d;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::nullopt;
}

// Records the test sink through the recording process; every frame gets the
// time it passed the sink.
class Recorder {
public:
  bool Start()
  {
    int fds[2];
    if (pipe(fds) != 0)
      return false;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      execl("/proc/self/exe", "quorvox_dropout_bench", ("--record=" + Sink()).c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    fd_ = fds[0];
    thread_ = std::thread([this] { Loop(); });
    // Under load the recorder's start takes its time: nothing may play
    // before it records.
    for (int waited = 0; !ready_.load() && !ended_.load() && waited < 10000; waited += 5)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return pid_ > 0 && ready_.load() && (Sink() != "jack" || JackSink());
  }
  void Stop()
  {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    thread_.join();
    close(fd_);
    Steady();
  }
  std::size_t Frames()
  {
    std::lock_guard<std::mutex> lock(m_);
    return samples.size() / 2;
  }
  double FrameTime(std::size_t frame) const
  {
    const std::size_t b = frame / kBlock;
    return block_time[b] - static_cast<double>(kBlock - 1 - frame % kBlock) / kRate;
  }
  double CpuS() const { return cpu_; }  // of the thread that reads the pipe
  // Read only once stopped.
  std::vector<std::int16_t> samples;
  std::vector<double> block_time;

private:
  // A block's time is when it arrived less the latency the server reports,
  // which can only err late: no block passes the sink after it arrives.
  // PipeWire's server hands over each 46 ms cycle at once, and its latency
  // leaves out the rest of the cycle still to be read, so the blocks of a
  // cycle came stamped alike: a saw of +-23 ms about a steady line. The sink
  // plays at a steady rate: each block passed it at the earliest time its
  // neighbours within 200 ms allow.
  void Steady()
  {
    constexpr std::ptrdiff_t kNear = 20;
    const double step = static_cast<double>(kBlock) / kRate;
    const std::vector<double> arrived = block_time;
    const auto n = static_cast<std::ptrdiff_t>(arrived.size());
    for (std::ptrdiff_t i = 0; i < n; ++i)
      for (std::ptrdiff_t j = std::max<std::ptrdiff_t>(0, i - kNear); j < std::min(n, i + kNear + 1); ++j)
        block_time[i] = std::min(block_time[i], arrived[j] + static_cast<double>(i - j) * step);
  }
  void Loop()
  {
    Block b{};
    std::size_t have = 0;
    auto* bytes = reinterpret_cast<char*>(&b);
    while (true) {
      const ssize_t n = read(fd_, bytes + have, sizeof b - have);
      if (n <= 0)
        break;
      have += static_cast<std::size_t>(n);
      if (have < sizeof b)
        continue;
      have = 0;
      if (b.t == sinkrec::kReady) {
        ready_.store(true);
        continue;
      }
      std::lock_guard<std::mutex> lock(m_);
      samples.insert(samples.end(), b.frames, b.frames + 2 * kBlock);
      block_time.push_back(b.t);
    }
    cpu_ = ::CpuS(CLOCK_THREAD_CPUTIME_ID);
    ended_.store(true);
  }
  pid_t pid_ = -1;
  std::atomic<bool> ready_{false};
  std::atomic<bool> ended_{false};
  int fd_ = -1;
  std::thread thread_;
  std::mutex m_;
  double cpu_ = 0;
};

bool Silent(const std::vector<std::int16_t>& s, std::size_t frame) { return s[2 * frame] == 0 && s[2 * frame + 1] == 0; }

std::size_t FirstSound(const std::vector<std::int16_t>& s, std::size_t from = 0)
{
  std::size_t i = from;
  while (2 * i + 1 < s.size() && Silent(s, i))
    ++i;
  return i;
}

std::size_t LastSound(const std::vector<std::int16_t>& s)
{
  std::size_t n = s.size() / 2;
  while (n > 0 && Silent(s, n - 1))
    --n;
  return n;  // one past
}

struct Comparison {
  int dropouts = 0;
  std::size_t inserted = 0;  // silent frames the server put in
  std::size_t lost = 0;      // frames of the reference that never came
  std::size_t matched = 0;
  std::size_t expected = 0;
  bool diverged = false;
};

bool Equal(const std::vector<std::int16_t>& a, std::size_t i, const std::vector<std::int16_t>& b, std::size_t j,
           std::size_t n)
{
  if (2 * (i + n) > a.size() || 2 * (j + n) > b.size())
    return false;
  return std::memcmp(a.data() + 2 * i, b.data() + 2 * j, n * 4) == 0;
}

// Walks the recording along the reference from their first sounds; where
// they part, skips the recording's silence and finds the reference again
// within 2 s ahead.
Comparison Compare(const std::vector<std::int16_t>& rec, const std::vector<std::int16_t>& ref)
{
  Comparison c;
  std::size_t r = FirstSound(rec);
  std::size_t e = FirstSound(ref);
  const std::size_t ref_end = LastSound(ref);
  const std::size_t rec_frames = rec.size() / 2;
  c.expected = ref_end - e;
  while (e < ref_end && r < rec_frames) {
    if (rec[2 * r] == ref[2 * e] && rec[2 * r + 1] == ref[2 * e + 1]) {
      ++c.matched;
      ++r;
      ++e;
      continue;
    }
    std::size_t z = 0;
    while (r + z < rec_frames && Silent(rec, r + z))
      ++z;
    std::size_t q = e;
    const std::size_t limit = std::min(ref_end, e + 2 * kRate);
    while (q < limit && !Equal(rec, r + z, ref, q, 256))
      ++q;
    if (q == limit) {
      c.diverged = true;
      break;
    }
    ++c.dropouts;
    c.inserted += z;
    c.lost += q - e;
    r += z;
    e = q;
  }
  return c;
}

// What competes for the cores: busy loops in the player's own session
// (the scheduler groups a session's processes, so these barely touch it),
// busy loops each in a session of its own (as other programs on a desktop
// are), or a parallel build of Quorvox itself in a session of its own.
struct LoadKind {
  enum Kind { own_session, other_sessions, build } kind = own_session;
  int loops = 0;
  std::string Name() const
  {
    switch (kind) {
    case other_sessions: return std::to_string(loops) + " loops, other sessions";
    case build: return "parallel build, other session";
    default: return std::to_string(loops) + " loops, own session";
    }
  }
};

// Where the build load builds: bench/dropouts.sh names a scratch folder.
std::string BuildLoadDir()
{
  const QByteArray dir = qgetenv("QUORVOX_BENCH_BUILD_DIR");
  return dir.isEmpty() ? std::string("/tmp/quorvox-bench-build") : dir.toStdString();
}

class Load {
public:
  explicit Load(const LoadKind& load)
  {
    if (load.kind == LoadKind::build) {
      // Cleaned and built again for as long as the run lasts.
      const std::string script = "while :; do cmake --build '" + BuildLoadDir() + "' --target clean >/dev/null 2>&1; "
                                 "cmake --build '" + BuildLoadDir() + "' -j 4 >/dev/null 2>&1; done";
      Spawn(script, true);
      return;
    }
    for (int i = 0; i < load.loops; ++i)
      Spawn("while :; do :; done", load.kind == LoadKind::other_sessions);
  }
  ~Load()
  {
    // Each load leads a process group of its own; the build's compilers too.
    for (pid_t pid : pids_) {
      kill(-pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

private:
  void Spawn(const std::string& script, bool own_session)
  {
    const pid_t pid = fork();
    if (pid == 0) {
      if (own_session)
        setsid();
      else
        setpgid(0, 0);
      execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    setpgid(pid, pid);  // either order of the race leaves the same group
    pids_.push_back(pid);
  }

  std::vector<pid_t> pids_;
};

double Median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

struct Row {
  std::string player;
  LoadKind load;
  Comparison cmp;
  double first_sound_ms = 0;
  double stop_ms = 0;
  double cpu_percent = 0;
  std::string underruns = "-";  // what the device itself counted
  std::string readings = "-";  // how far the readings ran ahead (+) of their sound
  double nudge_ms = 0;         // Page Up in Manual to the new frequency at the sink
};

// Every change of two labels, with the time on the recorder's clock.
class LabelWatch {
public:
  struct Change {
    double t;
    QString text;
  };

  // What the labels show already (the last run's readings) is no change.
  LabelWatch(QLabel* a, QLabel* b) : labels_{a, b}, last_{a->text(), b->text()}
  {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
    timer_.start(1);
  }
  std::vector<Change> changes[2];
  void Stop() { timer_.stop(); }

private:
  void Look()
  {
    for (int i = 0; i < 2; ++i) {
      const QString text = labels_[i]->text();
      if (text != last_[i]) {
        changes[i].push_back({NowS(), text});
        last_[i] = text;
      }
    }
  }
  QLabel* labels_[2];
  QString last_[2];
  QTimer timer_;
};

// The sweep's chunk frequencies as the readings name them.
std::vector<QString> PlanTexts()
{
  const StreamSteps steps = ComputeStreamSteps(20, 20000, 180, 250);
  std::vector<long double> plan(180);
  BuildSweepPlan(plan.data(), 180, 20, modes::logarithmic, steps.f_ratio, steps.f_step);
  std::vector<QString> texts;
  for (long double f : plan)
    texts.push_back(QString::fromStdString(FormatHz(f)));
  return texts;
}

// Start to first sound and Stop to silence at the sink, each a median of 5.
// A server that plays in cycles (PipeWire's 46 ms) starts and silences at
// a cycle's end, and keys at the same times in each run land at the same
// point of the cycle each time: each run starts and stops 10 ms later than
// the last, as a listener's keys land anywhere in it.
template <typename StartFn, typename StopFn>
void Latencies(Row& row, StartFn start, StopFn stop)
{
  std::vector<double> first, last;
  for (int i = 0; i < 5; ++i) {
    Recorder rec;
    if (!rec.Start())
      return;
    Spin(200 + 10 * i);
    const std::size_t before = rec.Frames();
    const double t_start = NowS();
    start();
    Spin(1500 + 10 * i);
    const double t_stop = NowS();
    stop();
    Spin(500);
    rec.Stop();
    const std::size_t f = FirstSound(rec.samples, before);
    const std::size_t l = LastSound(rec.samples);
    if (f >= l)
      continue;
    first.push_back((rec.FrameTime(f) - t_start) * 1000);
    last.push_back((rec.FrameTime(l - 1) - t_stop) * 1000);
  }
  row.first_sound_ms = Median(first);
  row.stop_ms = Median(last);
}

// How far each reading came before (+) or after its chunk reached the sink:
// the median and the worst, in ms. A run without dropouts only: chunk k
// starts k x 11025 frames after the first sound.
std::string ReadingOffsets(const LabelWatch& watch, Recorder& rec, std::size_t first)
{
  const std::vector<QString> plan = PlanTexts();
  std::vector<double> offsets;
  for (int label = 0; label < 2; ++label) {
    std::size_t next = 1;
    for (const LabelWatch::Change& c : watch.changes[label]) {
      const QString text = label == 0 ? c.text : c.text.section(QLatin1Char('\r'), 1);
      for (std::size_t k = next; k < plan.size(); ++k) {
        if (plan[k] != text)
          continue;
        const std::size_t frame = first + k * 11025;
        if (frame < rec.samples.size() / 2)
          offsets.push_back((rec.FrameTime(frame) - c.t) * 1000);
        next = k + 1;
        break;
      }
    }
  }
  if (offsets.empty())
    return "-";
  double worst = 0;
  for (double o : offsets)
    worst = std::max(worst, std::abs(o));
  char text[64];
  std::snprintf(text, sizeof text, "%+.0f / %.0f ms (%zu)", Median(offsets), worst, offsets.size());
  return text;
}

// The frequency of a stretch of the left channel, from its first and last
// rising zero crossings (interpolated).
double Frequency(const std::vector<std::int16_t>& s, std::size_t from, std::size_t frames)
{
  double first = -1, last = -1;
  int cycles = -1;
  for (std::size_t i = from + 1; i < from + frames && 2 * i < s.size(); ++i) {
    const double a = s[2 * (i - 1)], b = s[2 * i];
    if (a < 0 && b >= 0) {
      const double at = static_cast<double>(i - 1) + (-a) / (b - a);
      if (first < 0)
        first = at;
      last = at;
      ++cycles;
    }
  }
  return cycles > 0 ? cycles * kRate / (last - first) : 0;
}

// Page Up in Manual: from the key to the first chunk at the sink that
// plays the new frequency. Median of 3.
double NudgeMs(TfQuorvox& f)
{
  std::vector<double> ms;
  f.grpSweepSpeed->SetItemIndex(3);  // manual
  for (int i = 0; i < 3; ++i) {
    Recorder rec;
    if (!rec.Start())
      break;
    Spin(200);
    const std::size_t before = rec.Frames();
    f.btnStartClick(&f);
    Spin(1500);
    std::uint16_t key = 33;
    const double t_key = NowS();
    f.btnStartKeyDown(&f, key, Qt::NoModifier);
    Spin(1500);
    f.btnStartClick(&f);
    Spin(300);
    rec.Stop();
    const std::size_t first = FirstSound(rec.samples, before);
    const double f0 = Frequency(rec.samples, first, 11025);
    for (std::size_t c = first + 11025; c + 11025 < rec.Frames(); c += 11025)
      if (Frequency(rec.samples, c, 11025) > f0 * 1.02) {
        ms.push_back((rec.FrameTime(c) - t_key) * 1000);
        break;
      }
  }
  Settle(f);
  return Median(ms);
}

// Start, then wait until the sweep ends by itself, or for `ms` and stop it.
// `mark` runs once `mark_ms` after the start. Looks every 250 ms: every 50
// woke the window's thread 20 times a second, half its wake-ups, in a CPU
// figure that is the player's.
void PlaySweep(TfQuorvox& f, int ms, const std::function<void()>& mark = {}, int mark_ms = 0)
{
  f.btnStartClick(&f);
  QElapsedTimer t;
  t.start();
  bool marked = !mark;
  while (f.btnStart->text() != QStringLiteral("&Start") || t.elapsed() < 1000) {
    if (!marked && t.elapsed() >= mark_ms) {
      mark();
      marked = true;
    }
    if (t.elapsed() > ms) {
      f.btnStartClick(&f);
      Spin(500);
      break;
    }
    Spin(250);
  }
}

Row WindowRun(const LoadKind& kind, const std::vector<std::int16_t>& ref, bool measure_readings)
{
  Row row{"Quorvox", kind, {}, 0, 0, 0};
  Load load(kind);
  GlobalMemory memory;
  SilentDialogs dialogs;
  RtAudioWaveOut device;
  TfQuorvox f{QuorvoxPlatform{memory, dialogs, device, true}};
  Settle(f);

  // The whole sweep, nothing watching: what it costs and what arrives.
  {
    Recorder rec;
    if (!rec.Start())
      return row;
    Spin(200);
    // JACK: the window plays into the recording client, found by its name
    // in each run.
    if (const auto sink = JackSink())
      device.ChooseDevice(*sink);
    const double cpu0 = CpuS(CLOCK_PROCESS_CPUTIME_ID);
    QElapsedTimer wall;
    wall.start();
    // The device's count before the sweep's last second: its end runs the
    // queue dry on purpose.
    PlaySweep(f, 60000, [&] { row.underruns = std::to_string(device.Underruns()); }, 44000);
    const double cpu = CpuS(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    const double seconds = static_cast<double>(wall.elapsed()) / 1000;
    Spin(500);
    rec.Stop();
    row.cpu_percent = 100.0 * (cpu - rec.CpuS()) / seconds;
    row.cmp = Compare(rec.samples, ref);
  }
  // The readings against the sound, from a run of their own: watching the
  // labels every millisecond costs the window's thread more than it spends.
  if (measure_readings) {
    Recorder rec;
    if (rec.Start()) {
      Spin(200);
      std::optional<LabelWatch> watch;
      watch.emplace(f.lblFnow, f.lblLastMarker);
      PlaySweep(f, 15000);
      watch->Stop();
      Spin(300);
      rec.Stop();
      // Cut short on purpose: only a break before the stop spoils it.
      if (Compare(rec.samples, ref).dropouts == 0)
        row.readings = ReadingOffsets(*watch, rec, FirstSound(rec.samples));
    }
  }

  Latencies(row, [&] { f.btnStartClick(&f); }, [&] { f.btnStartClick(&f); });
  row.nudge_ms = NudgeMs(f);
  static bool said = false;
  if (!said)
    std::printf("sample thread: %s\n", f.SamplePriorityNote().c_str());
  said = true;
  return row;
}

std::string WriteWav(const std::vector<std::int16_t>& samples)
{
  char path[] = "/tmp/quorvox-bench-XXXXXX";
  const int fd = mkstemp(path);
  const std::uint32_t data = static_cast<std::uint32_t>(samples.size() * 2);
  auto u32 = [&](std::uint32_t v) { [[maybe_unused]] auto n = write(fd, &v, 4); };
  auto u16 = [&](std::uint16_t v) { [[maybe_unused]] auto n = write(fd, &v, 2); };
  auto tag = [&](const char* s) { [[maybe_unused]] auto n = write(fd, s, 4); };
  tag("RIFF"), u32(36 + data), tag("WAVE"), tag("fmt "), u32(16), u16(1), u16(2), u32(kRate), u32(kRate * 4), u16(4),
      u16(16), tag("data"), u32(data);
  [[maybe_unused]] auto n = write(fd, samples.data(), data);
  close(fd);
  return path;
}

pid_t Paplay(const std::string& wav)
{
  const pid_t pid = fork();
  if (pid == 0) {
    execlp("paplay", "paplay", "-d", "testsink", wav.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

Row PaplayRun(const LoadKind& kind, const std::vector<std::int16_t>& ref, const std::string& wav)
{
  Row row{"paplay", kind, {}, 0, 0, 0};
  Load load(kind);
  Recorder rec;
  if (!rec.Start())
    return row;
  Spin(200);
  QElapsedTimer wall;
  wall.start();
  const pid_t pid = Paplay(wav);
  rusage usage{};
  int status = 0;
  wait4(pid, &status, 0, &usage);
  const double seconds = static_cast<double>(wall.elapsed()) / 1000;
  const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  Spin(500);
  rec.Stop();
  row.cpu_percent = 100.0 * cpu / seconds;
  row.cmp = Compare(rec.samples, ref);

  pid_t running = 0;
  Latencies(
      row, [&] { running = Paplay(wav); },
      [&] {
        kill(running, SIGINT);
        waitpid(running, nullptr, 0);
      });
  return row;
}

void Print(const Row& r)
{
  char nudge[32] = "-";
  if (r.nudge_ms > 0)
    std::snprintf(nudge, sizeof nudge, "%.0f ms", r.nudge_ms);
  std::printf("| %-7s | %s | %d | %zu | %zu | %zu of %zu%s | %s | %.0f ms | %.0f ms | %.2f %% | %s | %s |\n",
              r.player.c_str(), r.load.Name().c_str(), r.cmp.dropouts, r.cmp.inserted, r.cmp.lost, r.cmp.matched,
              r.cmp.expected, r.cmp.diverged ? " (diverged)" : "", r.underruns.c_str(), r.first_sound_ms, r.stop_ms,
              r.cpu_percent, r.readings.c_str(), nudge);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc > 1 && std::string(argv[1]).rfind("--record=", 0) == 0) {
    // The recorder must not drop frames of its own under the loads it
    // measures: realtime priority where the system grants it.
    sched_param sp{};
    sp.sched_priority = 10;
    sched_setscheduler(0, SCHED_FIFO, &sp);
    return sinkrec::RecordMain(std::string(argv[1]).substr(9));
  }
  UseSoundModuleAt(QUORVOX_SOUND_MODULE);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::vector<LoadKind> loads;
  bool yardstick = true;
  // A list of loop counts: "6,8".
  auto counts = [](const char* p, LoadKind::Kind kind, std::vector<LoadKind>& into) {
    for (char* end = nullptr; *p; p = *end ? end + 1 : end) {
      const long n = std::strtol(p, &end, 10);
      if (end == p)
        break;
      into.push_back({kind, static_cast<int>(n)});
    }
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--no-paplay")
      yardstick = false;
    else if (a.rfind("--loads=", 0) == 0)
      counts(a.c_str() + 8, LoadKind::own_session, loads);
    else if (a.rfind("--external-loads=", 0) == 0)
      counts(a.c_str() + 17, LoadKind::other_sessions, loads);
    else if (a == "--build-load")
      loads.push_back({LoadKind::build, 0});
    else {
      std::fprintf(stderr, "quorvox_dropout_bench: unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  if (loads.empty())
    loads = {{LoadKind::own_session, 0}, {LoadKind::own_session, 2}, {LoadKind::own_session, 4}};
  const std::vector<std::int16_t> ref = Reference();
  const std::string wav = WriteWav(ref);
  std::printf("| player | load | dropouts | silent frames inserted | frames lost | frames matched | "
              "device underruns | Start to first sound | Stop to silence | CPU per second | "
              "readings ahead: median / worst (n) | Page Up heard |\n|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (const LoadKind& load : loads) {
    Print(WindowRun(load, ref, true));
    if (yardstick)
      Print(PaplayRun(load, ref, wav));
  }
  unlink(wav.c_str());
  return 0;
}
