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

#include "bench/playback/dropouts.h"
#include "bench/playback/play_runs.h"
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

using namespace dropouts;

class SilentDialogs final : public Dialogs {
public:
  void ShowMessage(const QString& text) override { std::fprintf(stderr, "message: %s\n", qPrintable(text)); }
  void ShowWarning(const QString& text) override { std::fprintf(stderr, "warning: %s\n", qPrintable(text)); }
};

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
  Row row;
  row.player = "Quorvox";
  row.load = kind;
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

  std::vector<double> first, last;
  Latencies([&] { f.btnStartClick(&f); }, [&] { f.btnStartClick(&f); }, first, last);
  row.first_sound_ms = Median(first);
  row.stop_ms = Median(last);
  row.nudge_ms = NudgeMs(f);
  static bool said = false;
  if (!said)
    std::printf("sample thread: %s\n", f.SamplePriorityNote().c_str());
  said = true;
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

// A process's row: SIGTERM and SIGINT to silence in place of the window's
// readings.
void PrintProcess(const Row& r)
{
  char sigint[32] = "-";
  if (r.sigint_ms)
    std::snprintf(sigint, sizeof sigint, "%.0f ms", *r.sigint_ms);
  std::printf("| %-14s | %s | %d | %zu | %zu | %zu of %zu%s | %s | %.0f ms | %.0f ms | %s | %.2f %% |\n",
              r.player.c_str(), r.load.Name().c_str(), r.cmp.dropouts, r.cmp.inserted, r.cmp.lost, r.cmp.matched,
              r.cmp.expected, r.cmp.diverged ? " (diverged)" : "", r.underruns.c_str(), r.first_sound_ms, r.stop_ms,
              sigint, r.cpu_percent);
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
  bool window = true;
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
    else if (a == "--program=play")
      window = false;
    else if (a == "--program=window")
      window = true;
    else if (a == "--build-load")
      loads.push_back({LoadKind::build, 0});
    else {
      std::fprintf(stderr, "quorvox_dropout_bench: unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  if (loads.empty())
    loads = {{LoadKind::own_session, 0}, {LoadKind::own_session, 2}, {LoadKind::own_session, 4}};
  if (!window) {
    const std::vector<std::int16_t> ref = RenderReference();
    if (ref.empty())
      return 1;
    const std::string wav = WriteWav(ref);
    std::printf("| player | load | dropouts | silent frames inserted | frames lost | frames matched | "
                "device underruns | first sound (from exec) | SIGTERM to silence | SIGINT to silence | "
                "CPU per second |\n|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const LoadKind& load : loads) {
      PrintProcess(PlayRun(load, ref));
      if (yardstick)
        PrintProcess(PaplayRun(load, ref, wav, {SIGTERM, SIGINT}));
    }
    unlink(wav.c_str());
    return 0;
  }
  const std::vector<std::int16_t> ref = Reference();
  const std::string wav = WriteWav(ref);
  std::printf("| player | load | dropouts | silent frames inserted | frames lost | frames matched | "
              "device underruns | Start to first sound | Stop to silence | CPU per second | "
              "readings ahead: median / worst (n) | Page Up heard |\n|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (const LoadKind& load : loads) {
    Print(WindowRun(load, ref, true));
    if (yardstick)
      Print(PaplayRun(load, ref, wav, {SIGINT}));
  }
  unlink(wav.c_str());
  return 0;
}
