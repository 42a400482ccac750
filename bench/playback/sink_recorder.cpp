/*
 * Records what a sink plays and writes it to stdout as fixed-size blocks of 16-bit stereo frames,
 * each block with a time for its last frame. RecordMain picks the source by the sink's name: a
 * growing file, a JACK client or, for other names, a PulseAudio monitor. Each source sends a
 * marker block once it is set up, then audio blocks, normally until SIGTERM. For JACK a callback
 * fills a preallocated store that the main thread drains.
 */
#include "bench/playback/sink_recorder.h"

#include <jack/jack.h>
#include <pulse/error.h>
#include <pulse/simple.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

namespace sinkrec {

// The reading process compares these times with its own, which works because the steady clock on
// Linux is shared between processes.
double NowS()
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

namespace {

bool Emit(const Block& b)
{
  if (fwrite(&b, sizeof b, 1, stdout) != 1)
    return false;
  // Into a pipe, stdio would hold blocks back in its buffer, and the reader waits for the ready
  // marker.
  fflush(stdout);
  return true;
}

bool EmitReady()
{
  Block b{};
  b.t = kReady;
  return Emit(b);
}

int RecordPulse()
{
  pa_sample_spec ss{PA_SAMPLE_S16LE, kRate, 2};
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<std::uint32_t>(-1);
  attr.fragsize = kBlock * 4;
  int error = 0;
  pa_simple* s = pa_simple_new(nullptr, "bench recorder", PA_STREAM_RECORD, "testsink.monitor", "monitor", &ss,
                               nullptr, &attr, &error);
  if (!s) {
    std::fprintf(stderr, "recorder: %s\n", pa_strerror(error));
    return 1;
  }
  if (!EmitReady())
    return 0;
  Block b{};
  while (pa_simple_read(s, b.frames, sizeof b.frames, &error) >= 0) {
    const pa_usec_t latency = pa_simple_get_latency(s, &error);
    // The latency is the age of the data just read: 20000 µs puts the block 0.02 s before now.
    b.t = NowS() - static_cast<double>(latency) * 1e-6;
    if (!Emit(b))
      break;
  }
  return 0;
}

// JACK: the process callback keeps the frames and when each period came;
// the main thread sends them on in blocks.
struct JackTake {
  // Ten minutes of frames, allocated up front so that the callback never allocates. The period
  // arrays suffice for periods of 16 frames or more.
  static constexpr std::size_t kFrames = std::size_t{kRate} * 600;
  std::vector<std::int16_t> samples = std::vector<std::int16_t>(2 * kFrames);
  std::vector<double> period_end = std::vector<double>(kFrames / 16);  // time at each period's last frame
  std::vector<std::size_t> period_frames = std::vector<std::size_t>(kFrames / 16);
  std::atomic<std::size_t> frames{0};
  std::atomic<std::size_t> periods{0};
  jack_port_t* in[2] = {nullptr, nullptr};
};

int OnJack(jack_nframes_t n, void* arg)
{
  auto& take = *static_cast<JackTake*>(arg);
  const auto* l = static_cast<const float*>(jack_port_get_buffer(take.in[0], n));
  const auto* r = static_cast<const float*>(jack_port_get_buffer(take.in[1], n));
  std::size_t at = take.frames.load(std::memory_order_relaxed);
  const std::size_t p = take.periods.load(std::memory_order_relaxed);
  if (at + n > JackTake::kFrames || p >= take.period_end.size())
    return 0;
  for (jack_nframes_t i = 0; i < n; ++i, ++at) {
    take.samples[2 * at] = static_cast<std::int16_t>(std::lrintf(l[i] * 32768.f));
    take.samples[2 * at + 1] = static_cast<std::int16_t>(std::lrintf(r[i] * 32768.f));
  }
  // This period's frames reach the sink over the next period.
  take.period_end[p] = NowS() + 2.0 * n / kRate;
  // A running total of frames, not this period's length.
  take.period_frames[p] = at;
  // Release order makes the samples and period data written above visible to a reader that sees
  // the new counts.
  take.frames.store(at, std::memory_order_release);
  take.periods.store(p + 1, std::memory_order_release);
  return 0;
}

int RecordJack()
{
  auto* take = new JackTake;  // the callback may run until the process ends
  jack_client_t* client = jack_client_open(kJackClient, JackNoStartServer, nullptr);
  if (!client) {
    std::fprintf(stderr, "recorder: no JACK server\n");
    return 1;
  }
  take->in[0] = jack_port_register(client, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  take->in[1] = jack_port_register(client, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  jack_set_process_callback(client, &OnJack, take);
  // The callback may run from here on and reads both ports, so they are registered first.
  if (jack_activate(client) != 0 || !EmitReady())
    return 1;
  std::size_t sent = 0, period = 0;
  Block b{};
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::size_t periods = take->periods.load(std::memory_order_acquire);
    // Loaded after periods, so it may already include a newer period; the check below then leaves
    // that block for the next round.
    const std::size_t have = take->frames.load(std::memory_order_acquire);
    while (sent + kBlock <= have) {
      const std::size_t last = sent + kBlock - 1;
      // Finds the period that holds the block's last frame. With periods of 1024 frames the totals
      // are 1024 and 2048; frame 1100 falls in the second, 947 frames before its end, so its time
      // is that period's end less 947 / kRate.
      while (period < periods && take->period_frames[period] <= last)
        ++period;
      if (period >= periods)
        break;
      b.t = take->period_end[period] - double(take->period_frames[period] - 1 - last) / kRate;
      std::copy_n(take->samples.data() + 2 * sent, 2 * kBlock, b.frames);
      if (!Emit(b))
        return 0;
      sent += kBlock;
    }
  }
}

// The test card appends each frame as its clock plays it: a frame's time is
// when it turns up in the file.
int RecordFile(const std::string& path)
{
  const int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::fprintf(stderr, "recorder: cannot read %s\n", path.c_str());
    return 1;
  }
  lseek(fd, 0, SEEK_END);  // what was played before this recorder is not its
  if (!EmitReady())
    return 0;
  Block b{};
  std::size_t have = 0;
  auto* bytes = reinterpret_cast<char*>(b.frames);
  for (;;) {
    // Zero bytes means nothing new has been appended yet, so the loop polls again; partial reads
    // gather until the block is full.
    const ssize_t n = read(fd, bytes + have, sizeof b.frames - have);
    if (n <= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    have += static_cast<std::size_t>(n);
    if (have < sizeof b.frames)
      continue;
    have = 0;
    b.t = NowS();
    if (!Emit(b))
      return 0;
  }
}

}  // namespace

int RecordMain(const std::string& sink)
{
  signal(SIGTERM, [](int) { _exit(0); });
  if (sink == "jack")
    return RecordJack();
  if (sink.rfind("file:", 0) == 0)
    return RecordFile(sink.substr(5));
  return RecordPulse();
}

}  // namespace sinkrec
