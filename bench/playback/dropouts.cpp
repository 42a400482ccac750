/*
 * Measures what reaches a sound sink while other work keeps the processor busy. A recorder re-runs
 * the benchmark's own executable as a child process and collects its blocks from a pipe on a
 * thread; the recording is then compared with a reference sample by sample, or searched for its
 * first and last sound to give latencies. Process players go through one whole run and then short
 * start and stop runs, all under the same load. Samples are interleaved stereo, so frame i sits at
 * 2i and 2i + 1. The vectors are shared with the thread under a mutex until the recorder is
 * stopped.
 */
#include "bench/playback/dropouts.h"

#include <QByteArray>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QTimer>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "devices/sound_module.h"

namespace dropouts {

std::string Sink()
{
  const QByteArray sink = qgetenv("QUORVOX_BENCH_SINK");
  return sink.isEmpty() ? std::string("pulse") : sink.toStdString();
}

double CpuS(clockid_t clock)
{
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void Spin(int ms)
{
  // A nested event loop blocks the caller but still delivers this thread's timers and events; a
  // plain sleep would stall a window that plays from the same thread.
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

std::optional<OutputDevice> JackSink()
{
  // Any sink other than "jack" fails the loop condition at once and yields nothing. For JACK the
  // client may appear late, so the list is read up to 100 times with 50 ms between, at least 5 s
  // in all before giving up.
  for (int tries = 0; Sink() == "jack" && tries < 100; ++tries) {
    for (const OutputDevice& d : SystemOutputs("jack"))
      if (d.name == sinkrec::kJackClient)
        return d;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::nullopt;
}

bool Recorder::Start()
{
  int fds[2];
  if (pipe(fds) != 0)
    return false;
  pid_ = fork();
  if (pid_ == 0) {
    // The child's standard output becomes the pipe, which is how its blocks reach Loop().
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    execl("/proc/self/exe", "quorvox_dropout_bench", ("--record=" + Sink()).c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent must drop its copy of the write end, or read() in Loop() would never report end of
  // file after the child exits and Stop() would hang in join().
  close(fds[1]);
  fd_ = fds[0];
  thread_ = std::thread([this] { Loop(); });
  // Under load the recorder's start takes its time: nothing may play
  // before it records.
  for (int waited = 0; !ready_.load() && !ended_.load() && waited < 10000; waited += 5)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return pid_ > 0 && ready_.load() && (Sink() != "jack" || JackSink());
}

void Recorder::Stop()
{
  // The order matters: the child's exit closes the last write end, which ends Loop(), which lets
  // join() return. Only then can the descriptor be closed and Steady() rewrite the block times
  // without the lock.
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  thread_.join();
  close(fd_);
  Steady();
}

bool Recorder::HeardSince(std::size_t frame)
{
  // Loop() may be growing the vector, and so moving its storage, at this moment.
  std::lock_guard<std::mutex> lock(m_);
  for (std::size_t i = 2 * frame; i < samples.size(); ++i)
    if (samples[i] != 0)
      return true;
  return false;
}

// A block's time is when it arrived less the latency the server reports,
// which can only err late: no block passes the sink after it arrives.
// PipeWire's server hands over each 46 ms cycle at once, and its latency
// leaves out the rest of the cycle still to be read, so the blocks of a
// cycle came stamped alike: a saw of +-23 ms about a steady line. The sink
// plays at a steady rate: each block passed it at the earliest time its
// neighbours within 200 ms allow.
void Recorder::Steady()
{
  constexpr std::ptrdiff_t kNear = 20;
  const double step = static_cast<double>(kBlock) / kRate;
  // The minimum is taken over the arrival times as they came; reading the values already lowered
  // would carry a correction beyond the kNear neighbours.
  const std::vector<double> arrived = block_time;
  const auto n = static_cast<std::ptrdiff_t>(arrived.size());
  // With a step of 10 ms, three blocks all stamped 100 ms become 80, 90 and 100: the third arrived
  // by 100, so the first must have passed 20 ms before it.
  for (std::ptrdiff_t i = 0; i < n; ++i)
    for (std::ptrdiff_t j = std::max<std::ptrdiff_t>(0, i - kNear); j < std::min(n, i + kNear + 1); ++j)
      block_time[i] = std::min(block_time[i], arrived[j] + static_cast<double>(i - j) * step);
}

void Recorder::Loop()
{
  Block b{};
  std::size_t have = 0;
  auto* bytes = reinterpret_cast<char*>(&b);
  while (true) {
    const ssize_t n = read(fd_, bytes + have, sizeof b - have);
    if (n <= 0)
      break;
    // A read from a pipe may return part of a block, so bytes gather in b until it is whole.
    have += static_cast<std::size_t>(n);
    if (have < sizeof b)
      continue;
    have = 0;
    // The ready mark only releases Start(); its frames are not part of the recording.
    if (b.t == sinkrec::kReady) {
      ready_.store(true);
      continue;
    }
    std::lock_guard<std::mutex> lock(m_);
    samples.insert(samples.end(), b.frames, b.frames + 2 * kBlock);
    block_time.push_back(b.t);
  }
  // This clock counts the calling thread alone, so it has to be read here before the thread ends.
  cpu_ = dropouts::CpuS(CLOCK_THREAD_CPUTIME_ID);
  ended_.store(true);
}

static bool Silent(const std::vector<std::int16_t>& s, std::size_t frame) { return s[2 * frame] == 0 && s[2 * frame + 1] == 0; }

// Without any sound the result is the frame count, one past the last frame, so callers must check
// it before using it as an index.
std::size_t FirstSound(const std::vector<std::int16_t>& s, std::size_t from)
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

static bool Equal(const std::vector<std::int16_t>& a, std::size_t i, const std::vector<std::int16_t>& b, std::size_t j,
           std::size_t n)
{
  if (2 * (i + n) > a.size() || 2 * (j + n) > b.size())
    return false;
  // A frame is 4 bytes: two channels of 16 bits.
  return std::memcmp(a.data() + 2 * i, b.data() + 2 * j, n * 4) == 0;
}

Comparison Compare(const std::vector<std::int16_t>& rec, const std::vector<std::int16_t>& ref)
{
  Comparison c;
  std::size_t r = FirstSound(rec);
  std::size_t e = FirstSound(ref);
  const std::size_t ref_end = LastSound(ref);
  const std::size_t rec_frames = rec.size() / 2;
  c.expected = ref_end - e;
  // Silence that the reference has too simply matches. A recording that ends early leaves the loop
  // without a dropout, and shows only as matched below expected.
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
    // 256 equal frames in a row are asked for, since a single frame can agree by chance. If 300
    // silent frames were put in and nothing was lost, z is 300 and q stays at e: one dropout, 300
    // inserted, 0 lost.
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

std::string LoadKind::Name() const
{
  switch (kind) {
  case other_sessions: return std::to_string(loops) + " loops, other sessions";
  case build: return "parallel build, other session";
  default: return std::to_string(loops) + " loops, own session";
  }
}

// Where the build load builds: bench/dropouts.sh names a scratch folder.
static std::string BuildLoadDir()
{
  const QByteArray dir = qgetenv("QUORVOX_BENCH_BUILD_DIR");
  return dir.isEmpty() ? std::string("/tmp/quorvox-bench-build") : dir.toStdString();
}

Load::Load(const LoadKind& load)
{
  if (load.kind == LoadKind::build) {
    // Cleaned and built again for as long as the run lasts.
    const std::string script = "while :; do cmake --build '" + BuildLoadDir() + "' --target clean >/dev/null 2>&1; "
                               "cmake --build '" + BuildLoadDir() + "' -j 4 >/dev/null 2>&1; done";
    Spawn(script, true);
    return;
  }
  // The two uses of "own" differ: the kind own_session means the player's session and passes
  // false, while Spawn's flag asks for a session apart from it.
  for (int i = 0; i < load.loops; ++i)
    Spawn("while :; do :; done", load.kind == LoadKind::other_sessions);
}

Load::~Load()
{
  // Each load leads a process group of its own; the build's compilers too.
  for (pid_t pid : pids_) {
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

void Load::Spawn(const std::string& script, bool own_session)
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

double Median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  // An even count gives the upper of the two middle values, so 1, 2, 3, 4 gives 3; an empty list
  // gives 0.
  return v.empty() ? 0 : v[v.size() / 2];
}

void Latencies(const std::function<void()>& start, const std::function<void()>& stop, std::vector<double>& first,
               std::vector<double>& last)
{
  for (int i = 0; i < 5; ++i) {
    Recorder rec;
    if (!rec.Start())
      return;
    Spin(200 + 10 * i);
    // Frames recorded before the start are left out of the search for the first sound.
    const std::size_t before = rec.Frames();
    const double t_start = NowS();
    start();
    for (int waited = 0; !rec.HeardSince(before) && waited < 5000; waited += 10)
      Spin(10);
    Spin(600 + 10 * i);
    const double t_stop = NowS();
    stop();
    Spin(500);
    rec.Stop();
    const std::size_t f = FirstSound(rec.samples, before);
    const std::size_t l = LastSound(rec.samples);
    // No sound after the start: the run adds to neither list, so they can grow by fewer than 5.
    if (f >= l)
      continue;
    first.push_back((rec.FrameTime(f) - t_start) * 1000);
    // LastSound is one past the end, so l - 1 is the last frame that sounded.
    last.push_back((rec.FrameTime(l - 1) - t_stop) * 1000);
  }
}

std::string WriteWav(const std::vector<std::int16_t>& samples)
{
  char path[] = "/tmp/quorvox-bench-XXXXXX";
  const int fd = mkstemp(path);
  const std::uint32_t data = static_cast<std::uint32_t>(samples.size() * 2);
  auto u32 = [&](std::uint32_t v) { [[maybe_unused]] auto n = write(fd, &v, 4); };
  auto u16 = [&](std::uint16_t v) { [[maybe_unused]] auto n = write(fd, &v, 2); };
  auto tag = [&](const char* s) { [[maybe_unused]] auto n = write(fd, s, 4); };
  // The RIFF size counts everything after its own 8 bytes: 36 of header plus the data. 100 stereo
  // frames make 400 bytes of data and a size of 436.
  tag("RIFF"), u32(36 + data), tag("WAVE"), tag("fmt "), u32(16), u16(1), u16(2), u32(kRate), u32(kRate * 4), u16(4),
      u16(16), tag("data"), u32(data);
  [[maybe_unused]] auto n = write(fd, samples.data(), data);
  close(fd);
  return path;
}

static pid_t Paplay(const std::string& wav)
{
  const pid_t pid = fork();
  if (pid == 0) {
    execlp("paplay", "paplay", "-d", "testsink", wav.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

Row ProcessRun(const std::string& name, const LoadKind& kind, const std::vector<std::int16_t>& ref,
               const std::function<pid_t()>& spawn, const std::vector<int>& stops)
{
  Row row;
  row.player = name;
  row.load = kind;
  Load load(kind);
  {
    // This recorder is gone before Latencies starts its own, while the load, declared outside the
    // block, lasts until the function returns.
    Recorder rec;
    if (!rec.Start())
      return row;
    Spin(200);
    QElapsedTimer wall;
    wall.start();
    const pid_t pid = spawn();
    rusage usage{};
    // Waits for the player to end by itself and collects the CPU time of this one child; 0.9 s of
    // it over 45 s of wall time gives 2 %.
    wait4(pid, &row.status, 0, &usage);
    const double seconds = static_cast<double>(wall.elapsed()) / 1000;
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    Spin(500);
    rec.Stop();
    row.cpu_percent = 100.0 * cpu / seconds;
    row.cmp = Compare(rec.samples, ref);
  }
  std::vector<double> first;
  for (std::size_t i = 0; i < stops.size(); ++i) {
    pid_t running = 0;
    std::vector<double> last;
    // The start stores the process id that the stop then signals and reaps. Every signal's runs
    // add to the same list of first sounds, so with two signals that median covers up to 10
    // starts.
    Latencies([&] { running = spawn(); },
              [&] {
                kill(running, stops[i]);
                waitpid(running, nullptr, 0);
              },
              first, last);
    if (stops[i] == SIGINT && i > 0)
      row.sigint_ms = Median(last);
    else
      row.stop_ms = Median(last);
  }
  row.first_sound_ms = Median(first);
  return row;
}

Row PaplayRun(const LoadKind& kind, const std::vector<std::int16_t>& ref, const std::string& wav,
              const std::vector<int>& stops)
{
  return ProcessRun("paplay", kind, ref, [&] { return Paplay(wav); }, stops);
}

}  // namespace dropouts
