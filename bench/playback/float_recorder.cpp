// The dropout benchmark's recorder for exact streams on JACK: a client
// "quorvox-bench-floats" with CHANNELS inputs that keeps every float it is
// given, interleaved, for up to SECONDS at RATE, and writes them to PATH
// when told to stop (SIGTERM). Nothing is written from the process
// callback: the frames go into memory touched before activation.
//
//   quorvox_float_recorder PATH CHANNELS RATE SECONDS
#include <jack/jack.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Take {
  std::vector<jack_port_t*> in;
  std::vector<float> frames;  // interleaved
  std::atomic<std::size_t> kept{0};
};

Take take;
volatile sig_atomic_t stop = 0;

int OnProcess(jack_nframes_t n, void*)
{
  const std::size_t channels = take.in.size();
  const std::size_t at = take.kept.load(std::memory_order_relaxed);
  if ((at + n) * channels > take.frames.size())
    return 0;
  for (std::size_t c = 0; c < channels; ++c) {
    const auto* from = static_cast<const float*>(jack_port_get_buffer(take.in[c], n));
    for (jack_nframes_t i = 0; i < n; ++i)
      take.frames[(at + i) * channels + c] = from[i];
  }
  take.kept.store(at + n, std::memory_order_release);
  return 0;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc != 5) {
    std::fprintf(stderr, "usage: quorvox_float_recorder PATH CHANNELS RATE SECONDS\n");
    return 2;
  }
  const std::string path = argv[1];
  const auto channels = static_cast<std::size_t>(std::atoi(argv[2]));
  const auto rate = static_cast<std::size_t>(std::atoi(argv[3]));
  const auto seconds = static_cast<std::size_t>(std::atoi(argv[4]));
  take.frames.assign(channels * rate * seconds, 0.f);  // touched here, not in the callback
  jack_client_t* client = jack_client_open("quorvox-bench-floats", JackNoStartServer, nullptr);
  if (!client) {
    std::fprintf(stderr, "quorvox_float_recorder: no JACK server\n");
    return 1;
  }
  for (std::size_t c = 0; c < channels; ++c)
    take.in.push_back(jack_port_register(client, ("in_" + std::to_string(c + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                         JackPortIsInput, 0));
  jack_set_process_callback(client, &OnProcess, nullptr);
  signal(SIGTERM, [](int) { stop = 1; });
  signal(SIGINT, [](int) { stop = 1; });
  if (jack_activate(client) != 0)
    return 1;
  std::printf("ready\n");
  std::fflush(stdout);
  while (!stop)
    pause();
  jack_deactivate(client);
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out)
    return 1;
  std::fwrite(take.frames.data(), sizeof(float) * channels, take.kept.load(), out);
  std::fclose(out);
  jack_client_close(client);
  return 0;
}
