#include "panel/render.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <unistd.h>

#include "controls/dialogs_text.h"
#include "controls/numspin.h"
#include "controls/radiogroup.h"
#include "controls/timer.h"
#include "controls/trackbar.h"
#include "devices/waveout_file.h"
#include "engine/globalmem.h"
#include "panel/fquorvox.h"
#include "wavfile/remove_on_signal.h"
#include "wavfile/wavfile.h"
#ifdef _WIN32
#include "panel/windows/console_win.h"
#endif

namespace {

// A terminal would show the samples as garbage.
bool StdoutIsTerminal()
{
#ifdef _WIN32
  return IsConsole(1);  // not NUL, which isatty counts as one
#else
  return ::isatty(STDOUT_FILENO);
#endif
}

// Rounds in a row in which the window gave the device nothing to play.
constexpr int kIdleRounds = 3;

// The settings in the order a person working down the window sets them.
void ApplySettings(TfQuorvox& w, const RenderSettings& s)
{
  w.grpChannels->SetItemIndex(s.channels);
  w.gbFrequencyRange->SetItemIndex(s.range);
  if (s.f1)
    w.edtF1->setText(QString::fromStdString(*s.f1));
  if (s.f2)
    w.edtF2->setText(QString::fromStdString(*s.f2));
  w.grpSweepMode->SetItemIndex(s.mode);
  w.grpSweepSpeed->SetItemIndex(s.speed);
  if (s.markers)
    w.chkOctaveMarker->click();
  if (s.db_steps)
    w.tbLowPower->SetPosition(*s.db_steps);
  if (s.left_level)
    w.tkbLeftLevel->SetPosition(*s.left_level);
  if (s.right_level)
    w.tkbRightLevel->SetPosition(*s.right_level);
  if (s.left_off)
    w.chkLeft->click();
  if (s.right_off)
    w.chkRight->click();
  if (s.unlock)
    w.cbLockFreq->click();
  if (s.manual_left)
    w.tkbLeftFrequency->SetPosition(*s.manual_left);
  if (s.manual_right)
    w.tkbRightFrequency->SetPosition(*s.manual_right);
  if (s.chirp) {
    w.nsChirp->SetValue(*s.chirp);
    w.cbChirp->click();
  }
}

// The bar on a terminal, redrawn at most ten times a second; it stays away
// from renders that end before it would first be drawn.
class Progress {
public:
  Progress(std::FILE* out, std::uint64_t total) : out_(out), total_(total), last_(Clock::now()) {}

  void Show(std::uint64_t done)
  {
    if (!out_ || Clock::now() - last_ < std::chrono::milliseconds(100))
      return;
    last_ = Clock::now();
    Draw(done);
  }
  // Before a line of text: the bar keeps its own line.
  void Break()
  {
    if (shown_)
      std::fputc('\n', out_);
    shown_ = false;
  }
  void Done(std::uint64_t done)
  {
    if (!shown_)
      return;
    Draw(done);
    Break();
  }

private:
  using Clock = std::chrono::steady_clock;
  void Draw(std::uint64_t done)
  {
    std::fprintf(out_, "\r%s", ProgressLine(done, total_, 30).c_str());
    std::fflush(out_);
    shown_ = true;
  }

  std::FILE* out_;
  std::uint64_t total_;
  Clock::time_point last_;
  bool shown_ = false;
};

}  // namespace

std::string ProgressLine(std::uint64_t frames_done, std::uint64_t frames_total, int width)
{
  const std::uint64_t total = std::max<std::uint64_t>(frames_total, 1);
  const std::uint64_t done = std::min(frames_done, total);
  const int cells = static_cast<int>(done * static_cast<std::uint64_t>(width) / total);
  char seconds[64];
  std::snprintf(seconds, sizeof(seconds), " %.1f s of %.1f s", static_cast<double>(done) / kSampleRate,
                static_cast<double>(frames_total) / kSampleRate);
  std::string line(1, '[');
  line.append(static_cast<std::size_t>(cells), '#');
  line.append(static_cast<std::size_t>(width - cells), '.');
  line.push_back(']');
  line.append(seconds);
  return line;
}

int Render(const RenderSettings& settings, const RenderOutput& output)
{
  WavFile file;
  if (settings.path == "-") {
    if (StdoutIsTerminal()) {
      output.say("cannot write standard output: it is a terminal; redirect it to a file or a pipe");
      return kExitFailed;
    }
    file.CreateStream(STDOUT_FILENO, settings.frames, "standard output");
  } else if (!file.Create(settings.path)) {
    output.say(file.Error());
    return kExitFailed;
  }
  RemoveOnSignal remove_on_signal(file.TemporaryPath());
  Progress progress(output.progress, settings.frames);
  TextDialogs dialogs([&](const std::string& line) {
    progress.Break();
    output.say(line);
  });
  GlobalMemory memory;
  FileWaveOut device(file, settings.frames);
  TimerClock clock(kSampleRate);  // in frames: outlives the window's timers
  TfQuorvox window(QuorvoxPlatform{memory, dialogs, device});
  for (TTimer* t : window.findChildren<TTimer*>())
    t->RunOn(&clock);
  if (settings.seed)
    window.SeedNoise(*settings.seed);

  ApplySettings(window, settings);
  window.btnStart->click();
  if (device.Opens() == 0)
    return kExitBadInput;  // the window refused to start, and its message said why

  // One buffer at a time, with the window's notifications handled between
  // two, as they would be between two buffers of a sound card. A timer due
  // when a buffer ends fires before the refill that buffer's return asks for.
  int idle = 0;
  for (;;) {
    QCoreApplication::sendPostedEvents();
    if (device.Failed() || !device.IsOpen() || device.AtLimit())
      break;
    const std::int64_t due = clock.UntilNextDue();
    const std::size_t played = device.Play(due < 0 ? SIZE_MAX : static_cast<std::size_t>(due));
    if (device.Failed()) {
      dialogs.SetMuted(true);  // the file's error says it better than the window would
      break;
    }
    clock.AdvanceTo(static_cast<std::int64_t>(device.PlayedFrames()));
    progress.Show(device.PlayedFrames());
    idle = played ? 0 : idle + 1;
    if (idle > kIdleRounds) {
      progress.Break();
      output.say("the window stopped giving the device sound after " + std::to_string(device.PlayedFrames()) +
                 " frames; no file was written");
      return kExitFailed;
    }
  }
  // The window hears of a failed device first and stops as it would; then
  // closing it stops whatever still plays.
  QCoreApplication::sendPostedEvents();
  bool can_close = true;
  window.FormCloseQuery(&window, can_close);
  QCoreApplication::sendPostedEvents();
  progress.Done(device.PlayedFrames());
  if (!file.Commit()) {
    output.say(file.Error());
    return kExitFailed;
  }
  return kExitDone;
}
