#include "cli/file_render.h"

#include <algorithm>
#include <chrono>
#include <unistd.h>

#include "cli/exit_codes.h"
#include "engine/classic_render.h"
#include "synth/types.h"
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
  // At the end, and before a line of text, which keeps a line of its own:
  // the bar as it stands, ended.
  void Done(std::uint64_t done)
  {
    if (!shown_)
      return;
    Draw(done);
    std::fputc('\n', out_);
    shown_ = false;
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

int ExitCodeOf(RenderEnd end)
{
  switch (end) {
  case RenderEnd::written: return kExitDone;
  case RenderEnd::refused: return kExitBadInput;
  case RenderEnd::failed:
  case RenderEnd::stopped: return kExitFailed;
  }
  return kExitFailed;
}

int RenderFile(const RenderSettings& settings, const std::function<void(const std::string& line)>& say,
               std::FILE* progress)
{
  if (settings.path == "-" && StdoutIsTerminal()) {
    say("cannot write standard output: it is a terminal; redirect it to a file or a pipe");
    return kExitFailed;
  }
  Progress bar(progress, settings.frames);
  std::uint64_t written = 0;
  const RenderEnd end = Render(settings, {[&](const std::string& line) {
                                            bar.Done(written);
                                            say(line);
                                          },
                                          [&](std::uint64_t done, std::uint64_t) {
                                            written = done;
                                            bar.Show(done);
                                            return true;
                                          }});
  bar.Done(written);
  return ExitCodeOf(end);
}
