#include "bench/playback/play_runs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace dropouts {

const std::vector<std::string> kPlaySettings = {"--speed", "slow", "--markers", "--range", "wide"};

namespace {

// The program beside the benchmark in the build tree, unless
// QUORVOX_BENCH_PROGRAM names another.
std::string Program()
{
  const char* given = std::getenv("QUORVOX_BENCH_PROGRAM");
  return given && *given ? given : QUORVOX_PROGRAM;
}

// Runs `args` with stderr into `log` (when given); the child's pid.
pid_t Spawn(const std::vector<std::string>& args, const std::string& log)
{
  const pid_t pid = fork();
  if (pid == 0) {
    if (!log.empty()) {
      const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 2);
      close(fd);
    }
    std::vector<char*> argv;
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

std::string ReadAll(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string TempPath(const char* suffix)
{
  char path[] = "/tmp/quorvox-bench-XXXXXX";
  const int fd = mkstemp(path);
  close(fd);
  unlink(path);
  return std::string(path) + suffix;
}

// The samples of a 16-bit stereo WAV file's data chunk.
std::vector<std::int16_t> WavSamples(const std::string& bytes)
{
  std::vector<std::int16_t> samples;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    std::uint32_t size = 0;
    std::memcpy(&size, bytes.data() + at + 4, 4);
    if (bytes.compare(at, 4, "data") == 0) {
      const std::size_t n = std::min<std::size_t>(size, bytes.size() - at - 8) / 2;
      samples.resize(n);
      std::memcpy(samples.data(), bytes.data() + at + 8, n * 2);
      break;
    }
    at += 8 + size + (size & 1);
  }
  return samples;
}

// The count in the play's line "ran out of sound N times", "0" without it;
// any other way it ended is named.
std::string Underruns(const std::string& log, int status)
{
  std::string text = "0";
  const std::string said = "ran out of sound ";
  if (const std::size_t at = log.find(said); at != std::string::npos)
    text = std::to_string(std::strtoul(log.c_str() + at + said.size(), nullptr, 10));
  else if (log.find("the sound was interrupted") != std::string::npos)
    text = "device stopped";
  if (!WIFEXITED(status))
    text += " (killed by signal " + std::to_string(WTERMSIG(status)) + ")";
  else if (WEXITSTATUS(status) != 0)
    text += " (exit " + std::to_string(WEXITSTATUS(status)) + ")";
  return text;
}

}  // namespace

std::vector<std::int16_t> RenderReference()
{
  const std::string wav = TempPath(".wav");
  std::vector<std::string> args = {Program(), "--render", wav};
  args.insert(args.end(), kPlaySettings.begin(), kPlaySettings.end());
  int status = 0;
  waitpid(Spawn(args, ""), &status, 0);
  const std::vector<std::int16_t> samples = WavSamples(ReadAll(wav));
  unlink(wav.c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || samples.empty())
    std::fprintf(stderr, "quorvox_dropout_bench: %s --render failed\n", Program().c_str());
  return samples;
}

Row PlayRun(const LoadKind& kind, const std::vector<std::int16_t>& ref)
{
  std::vector<std::string> args = {Program(), "--play"};
  args.insert(args.end(), kPlaySettings.begin(), kPlaySettings.end());
  args.push_back("--verbose");  // its line says whether the sample thread runs at realtime priority
  // JACK: the recording client by its name, as a user names an output.
  if (Sink() == "jack")
    args.insert(args.end(), {"--device", std::string("jack:") + sinkrec::kJackClient});
  // The whole sweep's lines are kept; the short runs' overwrite each other.
  const std::string sweep_log = TempPath(".log"), short_log = TempPath(".log");
  int spawned = 0;
  Row row = ProcessRun("quorvox --play", kind, ref, [&] { return Spawn(args, spawned++ ? short_log : sweep_log); },
                       {SIGTERM, SIGINT});
  const std::string log = ReadAll(sweep_log);
  row.underruns = Underruns(log, row.status);
  static bool said = false;
  if (const std::size_t at = log.find("priority"); at != std::string::npos && !said) {
    const std::size_t from = log.rfind('\n', at) == std::string::npos ? 0 : log.rfind('\n', at) + 1;
    std::printf("sample thread: %s\n", log.substr(from, log.find('\n', at) - from).c_str());
    said = true;
  }
  if (std::getenv("QUORVOX_BENCH_KEEP_LOG"))
    std::fprintf(stderr, "--- quorvox --play, %s:\n%s", kind.Name().c_str(), log.c_str());
  unlink(sweep_log.c_str());
  unlink(short_log.c_str());
  return row;
}

}  // namespace dropouts
