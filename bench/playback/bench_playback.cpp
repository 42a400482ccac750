// Playback on the real device: time from Start to the first samples handed
// to the sound system, the time a stop takes, and the CPU time spent per
// second of a streamed slow sweep. Needs a sound server (bench/playback.sh).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <ctime>

#include "controls/dialogs.h"
#include "controls/radiogroup.h"
#include "devices/sound_module.h"
#include "devices/waveout_rtaudio.h"
#include "engine/globalmem.h"
#include "panel/fquorvox.h"

namespace {

class SilentDialogs final : public Dialogs {
public:
  void ShowMessage(const QString& text) override { qWarning("%s", qPrintable(text)); }
  void ShowWarning(const QString& text) override { qWarning("%s", qPrintable(text)); }
};

std::int64_t NowNs()
{
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double CpuSeconds()
{
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Lets the event loop run, idle between events, for `ms`.
void Spin(int ms)
{
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// f is declared last, so the memory, dialogs and device handed to it are constructed before it and
// destroyed after it; keep that order.
struct Window {
  GlobalMemory memory;
  SilentDialogs dialogs;
  RtAudioWaveOut device;
  TfQuorvox f{QuorvoxPlatform{memory, dialogs, device, true}};
  Window()
  {
    f.TimerTimer(&f);
    f.grpSweepSpeed->SetItemIndex(2);  // slow
  }
};

void BM_StartToFirstSample(benchmark::State& state)
{
  Window w;
  for (auto _ : state) {
    const std::int64_t t0 = NowNs();
    w.f.btnStartClick(&w.f);
    // A hand-over time left from an earlier iteration lies before t0, so the loop waits until this
    // start's own samples go out. Both times must come from the same clock.
    while (w.device.FirstHandOverNs() < t0)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    state.SetIterationTime(static_cast<double>(w.device.FirstHandOverNs() - t0) * 1e-9);
    // With manual timing just the value set above counts, so this pause and the stop stay out of
    // the result. One click method both starts and stops, so each iteration must end stopped, or
    // the next click would stop instead of start.
    Spin(100);
    w.f.btnStartClick(&w.f);
  }
}
BENCHMARK(BM_StartToFirstSample)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Stop(benchmark::State& state)
{
  Window w;
  for (auto _ : state) {
    w.f.btnStartClick(&w.f);
    // Lets playback get under way, so that the timed click stops a running sweep.
    Spin(300);
    const std::int64_t t0 = NowNs();
    w.f.btnStartClick(&w.f);
    state.SetIterationTime(static_cast<double>(NowNs() - t0) * 1e-9);
  }
}
BENCHMARK(BM_Stop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SlowSweepCpu(benchmark::State& state)
{
  Window w;
  for (auto _ : state) {
    w.f.btnStartClick(&w.f);
    Spin(500);
    // The process clock sums all threads, so the share below can pass 100; 0.1 s of CPU over 5 s
    // of wall time gives 2.
    const double cpu0 = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    Spin(5000);
    const double cpu = CpuSeconds() - cpu0;
    state.counters["cpu_percent_of_a_core"] = 100.0 * cpu / (static_cast<double>(wall.elapsed()) / 1000.0);
    w.f.btnStartClick(&w.f);
  }
}
BENCHMARK(BM_SlowSweepCpu)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
  UseSoundModuleAt(QUORVOX_SOUND_MODULE);
  // Qt picks its platform when QApplication is constructed, so the variable must be set before
  // that; a value already in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  return 0;
}
