// A sound card in user space for the bare-ALSA tests, where the machine has
// no kernel driver: ALSA plugin type "quorvox_test_card". Its PCM plays
// at one rate (the config's "rate", 44100 unless given), one channel count
// ("channels", 2) and the sample formats "formats" names ("S16_LE S32_LE",
// S16_LE alone unless given), and
// consumes what is written at that rate by the clock, as a card's DAC does;
// the samples themselves are kept by the "file" plugin stacked on top of it.
// Its control has no elements: it is there because ALSA's "default" device
// counts for RtAudio only where a "default" control opens, as a card's does.
// With "record PATH" it also appends each 16-bit stereo frame to PATH as its
// clock plays it (the dropout benchmark reads that as the sink).
//
// Not part of Quorvox: it stands in for the hardware under ALSA's own
// configuration, so everything from the "default" device up is the path a
// machine with a card takes.
#include <alsa/asoundlib.h>
#include <alsa/control_external.h>
#include <alsa/pcm_external.h>

#include <fcntl.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <new>
#include <string>
#include <vector>
#include <string_view>

namespace {

std::uint64_t NowNs()
{
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::uint64_t(ts.tv_sec) * 1'000'000'000u + std::uint64_t(ts.tv_nsec);
}

struct Card {
  snd_pcm_ioplug_t io{};
  int timer = -1;
  unsigned rate = 44100;
  unsigned channels = 2;
  std::vector<unsigned> formats;
  // Frames since prepare: handed to the card, and played by its clock.
  std::uint64_t written = 0;
  std::uint64_t played = 0;
  bool running = false;
  std::uint64_t clock_origin_ns = 0;  // when frame 0 of `played` would have played
  int record = -1;                     // the "record" file, or -1
  std::vector<std::int16_t> ring;      // what was written, by frame modulo the buffer, when recording
};

Card* Of(snd_pcm_ioplug_t* io) { return static_cast<Card*>(io->private_data); }

// The clock plays what has been written and waits, as a server would, when
// nothing is left (it never plays past the writer).
void Record(Card& c, std::uint64_t from, std::uint64_t to, std::uint64_t buffer)
{
  for (std::uint64_t f = from; f < to;) {
    const std::uint64_t at = f % buffer;
    const std::uint64_t n = std::min(to - f, buffer - at);
    [[maybe_unused]] const auto w = write(c.record, c.ring.data() + 2 * at, n * 4);
    f += n;
  }
}

void Advance(Card& c, std::uint64_t buffer)
{
  if (!c.running)
    return;
  const std::uint64_t before = c.played;
  const std::uint64_t by_clock = (NowNs() - c.clock_origin_ns) * c.rate / 1'000'000'000u;
  if (by_clock > c.written) {
    c.played = c.written;
    c.clock_origin_ns = NowNs() - c.written * 1'000'000'000u / c.rate;
  } else {
    c.played = by_clock;
  }
  if (c.record >= 0 && c.ring.size() == 2 * buffer)
    Record(c, before, c.played, buffer);
}

int Start(snd_pcm_ioplug_t* io)
{
  Card& c = *Of(io);
  c.running = true;
  c.clock_origin_ns = NowNs() - c.played * 1'000'000'000u / c.rate;
  const long period_ns = long(io->period_size * 1'000'000'000ull / c.rate);
  itimerspec every{{0, period_ns}, {0, period_ns}};
  timerfd_settime(c.timer, 0, &every, nullptr);
  return 0;
}

int Stop(snd_pcm_ioplug_t* io)
{
  Card& c = *Of(io);
  Advance(c, io->buffer_size);
  c.running = false;
  itimerspec off{};
  timerfd_settime(c.timer, 0, &off, nullptr);
  return 0;
}

snd_pcm_sframes_t Pointer(snd_pcm_ioplug_t* io)
{
  Card& c = *Of(io);
  Advance(c, io->buffer_size);
  return snd_pcm_sframes_t(c.played % io->buffer_size);
}

snd_pcm_sframes_t Transfer(snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t* areas, snd_pcm_uframes_t offset,
                           snd_pcm_uframes_t size)
{
  Card& c = *Of(io);
  if (c.record >= 0 && c.ring.size() == 2 * io->buffer_size) {
    const auto* from = static_cast<const std::int16_t*>(areas[0].addr) + areas[0].first / 16 + 2 * offset;
    for (snd_pcm_uframes_t i = 0; i < size; ++i) {
      const std::size_t at = (c.written + i) % io->buffer_size;
      c.ring[2 * at] = from[2 * i];
      c.ring[2 * at + 1] = from[2 * i + 1];
    }
  }
  c.written += size;
  return snd_pcm_sframes_t(size);
}

int Prepare(snd_pcm_ioplug_t* io)
{
  Card& c = *Of(io);
  c.written = c.played = 0;
  c.running = false;
  c.ring.clear();
  if (c.record >= 0 && io->format == SND_PCM_FORMAT_S16_LE && io->channels == 2)
    c.ring.assign(2 * io->buffer_size, 0);
  return 0;
}

int Drain(snd_pcm_ioplug_t* io)
{
  Card& c = *Of(io);
  for (Advance(c, io->buffer_size); c.running && c.played < c.written; Advance(c, io->buffer_size)) {
    const std::uint64_t left_ns = (c.written - c.played) * 1'000'000'000u / c.rate;
    const timespec wait{time_t(left_ns / 1'000'000'000u), long(left_ns % 1'000'000'000u) + 1'000'000};
    nanosleep(&wait, nullptr);
  }
  return Stop(io);
}

int PollRevents(snd_pcm_ioplug_t* io, struct pollfd* pfd, unsigned int nfds, unsigned short* revents)
{
  std::uint64_t ticks = 0;
  if (nfds == 1)
    [[maybe_unused]] const auto n = read(pfd[0].fd, &ticks, sizeof ticks);
  Card& c = *Of(io);
  Advance(c, io->buffer_size);
  const snd_pcm_uframes_t room = io->buffer_size - snd_pcm_uframes_t(c.written - c.played);
  *revents = room >= io->period_size ? POLLOUT : 0;
  return 0;
}

int Close(snd_pcm_ioplug_t* io)
{
  Card* c = Of(io);
  if (c->timer >= 0)
    close(c->timer);
  if (c->record >= 0)
    close(c->record);
  delete c;
  return 0;
}

const snd_pcm_ioplug_callback_t kPcmCallbacks = [] {
  snd_pcm_ioplug_callback_t cb{};
  cb.start = Start;
  cb.stop = Stop;
  cb.pointer = Pointer;
  cb.transfer = Transfer;
  cb.prepare = Prepare;
  cb.drain = Drain;
  cb.poll_revents = PollRevents;
  cb.close = Close;
  return cb;
}();

// ---- The control: a card with no mixer.

int NoElements(snd_ctl_ext_t*) { return 0; }
int ListNone(snd_ctl_ext_t*, unsigned int, snd_ctl_elem_id_t*) { return -EINVAL; }
snd_ctl_ext_key_t FindNone(snd_ctl_ext_t*, const snd_ctl_elem_id_t*) { return SND_CTL_EXT_KEY_NOT_FOUND; }
int NoAttribute(snd_ctl_ext_t*, snd_ctl_ext_key_t, int*, unsigned int*, unsigned int*) { return -EINVAL; }
int NoInteger(snd_ctl_ext_t*, snd_ctl_ext_key_t, long*) { return -EINVAL; }
int NoIntegerInfo(snd_ctl_ext_t*, snd_ctl_ext_key_t, long*, long*, long*) { return -EINVAL; }
int NoEvent(snd_ctl_ext_t*, snd_ctl_elem_id_t*, unsigned int*) { return -EAGAIN; }
void CloseControl(snd_ctl_ext_t* ext) { delete ext; }

const snd_ctl_ext_callback_t kControlCallbacks = [] {
  snd_ctl_ext_callback_t cb{};
  cb.close = CloseControl;
  cb.elem_count = NoElements;
  cb.elem_list = ListNone;
  cb.find_elem = FindNone;
  cb.get_attribute = NoAttribute;
  cb.get_integer_info = NoIntegerInfo;
  cb.read_integer = NoInteger;
  cb.write_integer = NoInteger;
  cb.read_event = NoEvent;
  return cb;
}();

}  // namespace

extern "C" {

SND_PCM_PLUGIN_DEFINE_FUNC(quorvox_test_card)
{
  (void)root;
  if (stream != SND_PCM_STREAM_PLAYBACK)
    return -EINVAL;
  auto* c = new (std::nothrow) Card;
  if (!c)
    return -ENOMEM;
  snd_config_iterator_t i, next;
  snd_config_for_each(i, next, conf)
  {
    snd_config_t* n = snd_config_iterator_entry(i);
    const char* id = nullptr;
    long value = 0;
    const char* path = nullptr;
    if (snd_config_get_id(n, &id) != 0)
      continue;
    if (std::string_view(id) == "rate" && snd_config_get_integer(n, &value) == 0)
      c->rate = unsigned(value);
    if (std::string_view(id) == "channels" && snd_config_get_integer(n, &value) == 0)
      c->channels = unsigned(value);
    if (std::string_view(id) == "formats" && snd_config_get_string(n, &path) == 0) {
      for (std::string_view names = path; !names.empty();) {
        const std::size_t end = std::min(names.find(' '), names.size());
        const std::string one(names.substr(0, end));
        const snd_pcm_format_t f = snd_pcm_format_value(one.c_str());
        if (f != SND_PCM_FORMAT_UNKNOWN)
          c->formats.push_back(unsigned(f));
        names.remove_prefix(std::min(end + 1, names.size()));
      }
    }
    if (std::string_view(id) == "record" && snd_config_get_string(n, &path) == 0)
      c->record = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  }
  if (c->formats.empty())
    c->formats.push_back(SND_PCM_FORMAT_S16_LE);
  c->timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  c->io.version = SND_PCM_IOPLUG_VERSION;
  c->io.name = "Quorvox test card";
  c->io.callback = &kPcmCallbacks;
  c->io.private_data = c;
  c->io.poll_fd = c->timer;
  c->io.poll_events = POLLIN;
  c->io.mmap_rw = 0;
  int err = snd_pcm_ioplug_create(&c->io, name, stream, mode);
  if (err < 0) {
    close(c->timer);
    delete c;
    return err;
  }
  const unsigned access[] = {SND_PCM_ACCESS_RW_INTERLEAVED};
  if ((err = snd_pcm_ioplug_set_param_list(&c->io, SND_PCM_IOPLUG_HW_ACCESS, 1, access)) < 0 ||
      (err = snd_pcm_ioplug_set_param_list(&c->io, SND_PCM_IOPLUG_HW_FORMAT, unsigned(c->formats.size()),
                                           c->formats.data())) < 0 ||
      (err = snd_pcm_ioplug_set_param_minmax(&c->io, SND_PCM_IOPLUG_HW_CHANNELS, c->channels, c->channels)) < 0 ||
      (err = snd_pcm_ioplug_set_param_minmax(&c->io, SND_PCM_IOPLUG_HW_RATE, c->rate, c->rate)) < 0 ||
      (err = snd_pcm_ioplug_set_param_minmax(&c->io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 256, 1 << 18)) < 0 ||
      (err = snd_pcm_ioplug_set_param_minmax(&c->io, SND_PCM_IOPLUG_HW_PERIODS, 2, 64)) < 0 ||
      (err = snd_pcm_ioplug_set_param_minmax(&c->io, SND_PCM_IOPLUG_HW_BUFFER_BYTES, 512, 1 << 20)) < 0) {
    snd_pcm_ioplug_delete(&c->io);
    return err;
  }
  *pcmp = c->io.pcm;
  return 0;
}
SND_PCM_PLUGIN_SYMBOL(quorvox_test_card)

SND_CTL_PLUGIN_DEFINE_FUNC(quorvox_test_card)
{
  (void)root;
  (void)conf;
  auto* ext = new (std::nothrow) snd_ctl_ext_t{};
  if (!ext)
    return -ENOMEM;
  ext->version = SND_CTL_EXT_VERSION;
  ext->card_idx = 0;
  snprintf(ext->id, sizeof ext->id, "QuorvoxTest");
  snprintf(ext->driver, sizeof ext->driver, "quorvox_test");
  snprintf(ext->name, sizeof ext->name, "Quorvox test card");
  snprintf(ext->longname, sizeof ext->longname, "Quorvox test card (user space)");
  snprintf(ext->mixername, sizeof ext->mixername, "none");
  ext->callback = &kControlCallbacks;
  const int err = snd_ctl_ext_create(ext, name, mode);
  if (err < 0) {
    delete ext;
    return err;
  }
  *handlep = ext->handle;
  return 0;
}
SND_CTL_PLUGIN_SYMBOL(quorvox_test_card)

}  // extern "C"
