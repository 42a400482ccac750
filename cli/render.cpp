#include "cli/render.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <unistd.h>

#include "cli/controls.h"
#include "cli/render_target.h"
#include "cli/view.h"
#include "devices/waveout_file.h"
#include "engine/globalmem.h"
#include "engine/engine.h"
#include "wavfile/remove_on_signal.h"
#include "wavfile/wavfile.h"
#ifdef _WIN32
#include "cli/windows/console_win.h"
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

// Rounds in a row in which the generator gave the device nothing to play.
constexpr int kIdleRounds = 3;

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
  const StreamTarget stream = settings.path == "-" ? StreamTarget{} : OpenStreamTarget(settings.path);
  const struct Close {
    const StreamTarget& s;
    ~Close()
    {
      if (s.owned)
        ::close(s.fd);
    }
  } close_stream{stream};
  if (settings.path == "-") {
    if (StdoutIsTerminal()) {
      output.say("cannot write standard output: it is a terminal; redirect it to a file or a pipe");
      return kExitFailed;
    }
    file.CreateStream(STDOUT_FILENO, settings.frames, "standard output");
  } else if (!stream.error.empty()) {
    output.say(stream.error);
    return kExitFailed;
  } else if (stream.fd >= 0) {
    file.CreateStream(stream.fd, settings.frames, settings.path);
  } else if (!file.Create(settings.path)) {
    output.say(file.Error());
    return kExitFailed;
  }
  RemoveOnSignal remove_on_signal(file.TemporaryPath());
  Progress progress(output.progress, settings.frames);
  CommandLineView view([&](const std::string& line) {
    progress.Break();
    output.say(line);
  });
  GlobalMemory memory;
  FileWaveOut device(file, settings.frames);
  // The file device posts from inside its calls; the engine hands the notes
  // to the generator between two, as a sound card's would come.
  Engine engine(memory, device, view);
  CommandLineControls controls([&](const Order& order) { engine.Take(order); }, engine,
                              [&](const std::string& text) { view.Tell(text); });
  view.SetControls(&controls.Model());
  struct Release {
    ControlsModel& c;
    ~Release() { c.FormDestroy(); }
  } release{controls.Model()};

  controls.StartWith(settings);
  if (device.Opens() == 0)
    return kExitBadInput;  // the generator refused to start, and its message said why

  // One buffer at a time, with the device's notifications handled between
  // two, as they would be between two buffers of a sound card. A timer due
  // when a buffer ends fires before the refill that buffer's return asks for.
  int idle = 0;
  for (;;) {
    engine.Deliver();
    if (device.Failed() || !device.IsOpen() || device.AtLimit())
      break;
    const std::int64_t due = controls.UntilNextDue();
    const std::size_t played = device.Play(due < 0 ? SIZE_MAX : static_cast<std::size_t>(due));
    if (device.Failed()) {
      view.SetMuted(true);  // the file's error says it better than the window would
      break;
    }
    controls.AdvanceTo(static_cast<std::int64_t>(device.PlayedFrames()));
    progress.Show(device.PlayedFrames());
    if (output.going && !output.going(device.PlayedFrames(), settings.frames)) {
      progress.Break();
      return kExitFailed;  // the file's destructor leaves the name as it was
    }
    idle = played ? 0 : idle + 1;
    if (idle > kIdleRounds) {
      progress.Break();
      output.say("the generator stopped giving the device sound after " + std::to_string(device.PlayedFrames()) +
                 " frames; no file was written");
      return kExitFailed;
    }
  }
  // The generator hears of a failed device first and stops as it would;
  // then closing the window stops whatever still plays.
  engine.Deliver();
  controls.Model().FormCloseQuery();
  engine.Deliver();
  progress.Done(device.PlayedFrames());
  if (!file.Commit()) {
    output.say(file.Error());
    return kExitFailed;
  }
  return kExitDone;
}
