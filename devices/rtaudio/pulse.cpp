// PulseAudio (and PipeWire's PulseAudio server) spoken to directly, not
// through RtAudio. RtAudio 5.2 lists a server's sinks by description, so two
// sinks described alike (two identical headsets, two null sinks) list as one
// and it plays on whichever came last; it leaks a reply at every listing;
// and it plays through pa_simple, whose streams the server moves to another
// sink when theirs goes away. Here every sink is listed by its own name, the
// server's default is the default, and a stream on a chosen sink is one the
// server may not move: when that sink goes, the stream fails and the window
// says so.
#include "devices/rtaudio/backend.h"

#include "devices/realtime.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numeric>
#include <thread>

namespace rtaudio_backend {

namespace {

// Our speakers (StreamFormat::speakers) as the server names them.
pa_channel_map ChannelMap(const StreamFormat& f)
{
  static constexpr pa_channel_position_t kSpeakers[] = {
      PA_CHANNEL_POSITION_FRONT_LEFT, PA_CHANNEL_POSITION_FRONT_RIGHT, PA_CHANNEL_POSITION_FRONT_CENTER,
      PA_CHANNEL_POSITION_LFE,        PA_CHANNEL_POSITION_REAR_LEFT,   PA_CHANNEL_POSITION_REAR_RIGHT,
      PA_CHANNEL_POSITION_SIDE_LEFT,  PA_CHANNEL_POSITION_SIDE_RIGHT};
  pa_channel_map map;
  pa_channel_map_init(&map);
  map.channels = static_cast<std::uint8_t>(f.channels);
  unsigned c = 0;
  for (unsigned i = 0; i < 8 && c < f.channels; ++i)
    if (f.speakers & (1u << i))
      map.map[c++] = kSpeakers[i];
  // Channels past the speakers named: the server's auxiliary ones.
  for (unsigned aux = 0; c < f.channels; ++aux)
    map.map[c++] = static_cast<pa_channel_position_t>(PA_CHANNEL_POSITION_AUX0 + aux);
  return map;
}

// The server's socket, where PULSE_SERVER names one local socket or none
// (then the session's own); empty for any other address.
std::string ServerSocket()
{
  const char* server = std::getenv("PULSE_SERVER");
  if (server && *server) {
    const std::string s = server;
    if (s.find(' ') != std::string::npos)
      return {};
    if (s.rfind("unix:", 0) == 0)
      return s.substr(5);
    return s.front() == '/' ? s : std::string();
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime && *runtime ? std::string(runtime) + "/pulse/native" : std::string();
}

// Whether the server's socket is there but takes no more connections: a
// server that stopped accepting them (one frozen) once earlier clients
// have filled its queue. libpulse reads that as no server at all.
bool ServerJammed()
{
  const std::string path = ServerSocket();
  sockaddr_un addr{};
  if (path.empty() || path.size() >= sizeof(addr.sun_path))
    return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return false;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size());
  const bool jammed = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 && errno == EAGAIN;
  ::close(fd);
  return jammed;
}

// What one listing gathers.
struct Listing {
  std::string default_sink;
  struct Sink {
    std::string name, description;
    std::uint32_t index;
    pa_sample_spec sample_spec;
  };
  std::vector<Sink> sinks;
};

void OnServerInfo(pa_context*, const pa_server_info* info, void* user)
{
  if (info && info->default_sink_name)
    static_cast<Listing*>(user)->default_sink = info->default_sink_name;
}

void OnSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* user)
{
  if (eol || !info || info->sample_spec.channels == 0)
    return;
  static_cast<Listing*>(user)->sinks.push_back(
      {info->name ? info->name : "", info->description ? info->description : "", info->index, info->sample_spec});
}

}  // namespace

bool PulseServerAnswers()
{
  return PulseOutputs(nullptr, nullptr);
}

bool PulseOutputs(bool* silent, std::vector<OutputDevice>* outputs)
{
  if (silent)
    *silent = false;
  pa_mainloop* loop = pa_mainloop_new();
  if (!loop)
    return false;
  pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "Quorvox");
  bool answers = false;
  Listing listing;
  if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
    for (;;) {
      const pa_context_state_t state = pa_context_get_state(context);
      if (state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state)) {
        answers = state == PA_CONTEXT_READY;
        break;
      }
      if (pa_mainloop_iterate(loop, 1, nullptr) < 0)
        break;
    }
    if (answers && outputs) {
      pa_operation* ops[] = {pa_context_get_server_info(context, &OnServerInfo, &listing),
                             pa_context_get_sink_info_list(context, &OnSinkInfo, &listing)};
      for (pa_operation* op : ops) {
        while (op && pa_operation_get_state(op) == PA_OPERATION_RUNNING &&
               PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
          if (pa_mainloop_iterate(loop, 1, nullptr) < 0)
            break;
        answers = answers && op && pa_operation_get_state(op) == PA_OPERATION_DONE;
        if (op)
          pa_operation_unref(op);
      }
    }
    pa_context_disconnect(context);
  }
  if (context)
    pa_context_unref(context);
  pa_mainloop_free(loop);
  if (!answers) {
    if (silent)
      *silent = ServerJammed();
    return false;
  }
  if (outputs) {
    // Each by its description; where two share one, each also by its name.
    std::map<std::string, int> alike;
    for (const Listing::Sink& s : listing.sinks)
      ++alike[s.description];
    for (const Listing::Sink& s : listing.sinks) {
      OutputDevice d{"pulse", s.index, s.description.empty() ? s.name : s.description,
                     s.name == listing.default_sink, false};
      if (alike[s.description] > 1 || s.description.empty())
        d.name = s.description.empty() ? s.name : s.description + " (" + s.name + ")";
      d.key = s.name;
      d.rate = s.sample_spec.rate;
      d.channels = s.sample_spec.channels;
      if (s.sample_spec.rate != 44100)
        d.converts = "by the sound server";
      outputs->push_back(std::move(d));
    }
  }
  return true;
}

// ---- A playback stream.

PulseOutput::PulseOutput(StreamClient& client, std::function<int(void*, unsigned)> render)
    : client_(client), render_(std::move(render)), rate_(client.Format().rate),
      frame_bytes_(client.Format().FrameBytes()),
      // As long a callback at any rate as at 44100 Hz.
      block_frames_(static_cast<unsigned>(std::uint64_t{kFramesPerCallback} * rate_ / 44100)),
      block_(std::size_t{block_frames_} * kCallbackBuffers * frame_bytes_)
{
}

PulseOutput::~PulseOutput() { Close(); }

void PulseOutput::OnContextState(pa_context* context, void* user)
{
  auto* self = static_cast<PulseOutput*>(user);
  if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
    self->Fail();
  pa_threaded_mainloop_signal(self->loop_, 0);
}

void PulseOutput::OnStreamState(pa_stream* stream, void* user)
{
  auto* self = static_cast<PulseOutput*>(user);
  if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
    self->Fail();
  pa_threaded_mainloop_signal(self->loop_, 0);
}

void PulseOutput::OnWrite(pa_stream*, std::size_t, void* user) { static_cast<PulseOutput*>(user)->Fill(); }

void PulseOutput::OnDone(pa_stream*, int, void* user)
{
  pa_threaded_mainloop_signal(static_cast<PulseOutput*>(user)->loop_, 0);
}

// The stream or its connection ended: the server went, or, for a stream it
// may not move, the sink went. Once the stream stood, that is the output lost.
void PulseOutput::Fail(MMRESULT code)
{
  if (failed_)
    return;
  failed_ = true;
  running_ = false;
  if (open_)
    client_.StreamFailed(code);
}

// Under the lock: hand the server what it has room for, in one write, made
// a callback's worth at a time. One write a request keeps this thread's
// wake-ups and the server's to a few a second.
void PulseOutput::Fill()
{
  const std::size_t block_bytes = std::size_t{block_frames_} * frame_bytes_;
  if (!running_ || failed_)
    return;
  const std::size_t room = pa_stream_writable_size(stream_);
  if (room == static_cast<std::size_t>(-1) || room < block_bytes)
    return;
  const std::size_t blocks = std::min<std::size_t>(room / block_bytes, kCallbackBuffers);
  const std::uint32_t ahead = FramesAhead(room);
  std::size_t made = 0;
  for (; made < blocks; ++made) {
    client_.HeardAfter(ahead == StreamClient::kHeardUnknown ? ahead
                                                            : ahead + static_cast<std::uint32_t>(made) * block_frames_);
    if (render_(block_.data() + made * block_bytes, block_frames_) == 2) {
      running_ = false;  // the output is dead: nothing more to hand over
      break;
    }
  }
  if (made > 0 && pa_stream_write(stream_, block_.data(), made * block_bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0)
    client_.HandOverFailed();
}

// What the first frame of this write waits behind, in frames.
std::uint32_t PulseOutput::FramesAhead(std::size_t room)
{
  const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
  const pa_buffer_attr* attr = pa_stream_get_buffer_attr(stream_);
  if (pipewire_ && timing && attr) {
    // PipeWire's server counts a cycle's worth as read when its graph takes
    // it, a cycle before the sink plays it, and gives the sink no latency:
    // its interpolated figure is up to a cycle short, by the phase of the
    // last timing update. It asks right after a cycle, when its ring holds
    // the target length less what it asks for, and the graph the cycle its
    // read index steps by.
    if (!timing->read_index_corrupt && timing->read_index > read_seen_) {
      cycle_bytes_ = std::gcd(cycle_bytes_, timing->read_index - read_seen_);
      read_seen_ = timing->read_index;
    }
    const std::size_t queued = attr->tlength > room ? attr->tlength - room : 0;
    const std::size_t taken = timing->playing ? static_cast<std::size_t>(cycle_bytes_) : 0;
    return static_cast<std::uint32_t>((queued + taken) / frame_bytes_ + timing->sink_usec * rate_ / 1000000);
  }
  // Until the first timing update, nothing known. A figure below nothing
  // is what the server played of its own while this stream gave it none
  // (it was frozen, or we were): this write is heard at once.
  pa_usec_t usec = 0;
  int negative = 0;
  if (pa_stream_get_latency(stream_, &usec, &negative) == 0)
    return negative ? 0 : static_cast<std::uint32_t>(usec * rate_ / 1000000);
  return StreamClient::kHeardUnknown;
}

bool PulseOutput::Wait(pa_operation* op)
{
  if (!op)
    return false;
  while (pa_operation_get_state(op) == PA_OPERATION_RUNNING && !failed_)
    pa_threaded_mainloop_wait(loop_);
  const bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
  pa_operation_unref(op);
  return done;
}

MMRESULT PulseOutput::Open(const OutputDevice* device)
{
  Close();
  loop_ = pa_threaded_mainloop_new();
  if (!loop_)
    return MMSYSERR_NOMEM;
  context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Quorvox");
  if (!context_)
    return MMSYSERR_NOMEM;
  pa_context_set_state_callback(context_, &OnContextState, this);
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
      pa_threaded_mainloop_start(loop_) < 0)
    return MMSYSERR_NODRIVER;
  pa_threaded_mainloop_lock(loop_);
  // The loop's thread hands our sound to the server: it must not wait
  // behind other programs any more than the thread that makes it. Asked
  // before the stream stands, so a slow answer delays the open, not a write.
  pa_threaded_mainloop_once_unlocked(
      loop_, [](pa_threaded_mainloop*, void*) { PromoteThisThread(); }, nullptr);
  const MMRESULT result = OpenLocked(device);
  pa_threaded_mainloop_unlock(loop_);
  return result;
}

MMRESULT PulseOutput::OpenLocked(const OutputDevice* device)
{
  while (pa_context_get_state(context_) != PA_CONTEXT_READY && !failed_)
    pa_threaded_mainloop_wait(loop_);
  if (failed_)
    return MMSYSERR_NODRIVER;
  // Which server: PipeWire's plays in cycles of its graph (see FramesAhead).
  pipewire_ = false;
  cycle_bytes_ = read_seen_ = 0;
  Wait(pa_context_get_server_info(
      context_,
      [](pa_context*, const pa_server_info* info, void* user) {
        auto* self = static_cast<PulseOutput*>(user);
        self->pipewire_ = info && info->server_name && std::strstr(info->server_name, "PipeWire");
        pa_threaded_mainloop_signal(self->loop_, 0);
      },
      this));
  const StreamFormat& f = client_.Format();
  const pa_sample_spec format{f.sample == StreamFormat::Sample::kS16   ? PA_SAMPLE_S16LE
                              : f.sample == StreamFormat::Sample::kS24 ? PA_SAMPLE_S24LE
                                                                       : PA_SAMPLE_FLOAT32LE,
                              f.rate, static_cast<std::uint8_t>(f.channels)};
  const pa_channel_map map = ChannelMap(f);
  stream_ = pa_stream_new(context_, "Playback", &format, &map);
  if (!stream_)
    return MMSYSERR_NOMEM;
  pa_stream_set_state_callback(stream_, &OnStreamState, this);
  pa_stream_set_write_callback(stream_, &OnWrite, this);
  // As RtAudio asked through pa_simple: room for kCallbackBuffers callbacks,
  // the rest the server's choice but for how often it asks.
  pa_buffer_attr attr;
  const auto block_bytes = static_cast<std::uint32_t>(block_frames_ * frame_bytes_);
  attr.maxlength = block_bytes * kCallbackBuffers;
  attr.tlength = static_cast<std::uint32_t>(-1);
  attr.prebuf = static_cast<std::uint32_t>(-1);
  // Asked for again once a sixth of it has played, not every callback's worth.
  attr.minreq = block_bytes * (kCallbackBuffers / 6);
  if (pipewire_) {
    // PipeWire's server asks after each cycle of its graph that leaves
    // minreq free, and left to itself kept two thirds of the room: with a
    // cycle's worth asked for, a request (and a wake-up here and in the
    // server) every cycle. The whole room, asked for two cycles at a time,
    // halves them and leaves as much to play while we answer (139 ms).
    attr.tlength = attr.maxlength;
    attr.minreq = block_bytes * (kCallbackBuffers / 3);
  }
  attr.fragsize = static_cast<std::uint32_t>(-1);
  auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_ADJUST_LATENCY |
                                              PA_STREAM_AUTO_TIMING_UPDATE);
  // A chosen sink and no other: the server may not move the stream. An
  // exact one on the default may go only where it plays as it is.
  if (device)
    flags = static_cast<pa_stream_flags_t>(flags | PA_STREAM_DONT_MOVE);
  else if (f.exact)
    pa_stream_set_moved_callback(stream_, &OnMoved, this);
  if (pa_stream_connect_playback(stream_, device ? device->key.c_str() : nullptr, &attr, flags, nullptr, nullptr) <
      0)
    return MMSYSERR_ERROR;
  while (pa_stream_get_state(stream_) != PA_STREAM_READY && !failed_)
    pa_threaded_mainloop_wait(loop_);
  if (failed_)
    return pa_context_errno(context_) == PA_ERR_NOENTITY ? MMSYSERR_BADDEVICEID : MMSYSERR_ERROR;
  if (device) {
    const char* sink = pa_stream_get_device_name(stream_);
    if (!sink || device->key != sink)
      return MMSYSERR_BADDEVICEID;
  }
  if (const MMRESULT refused = CheckSink(format, map))
    return refused;
  open_ = true;
  return MMSYSERR_NOERROR;
}

namespace {

// Whether a sink of `sink`'s sample format and channels holds ours as they
// are: a sample format that holds ours, each of our channels one of its own.
bool HoldsSamples(const pa_sample_spec& sink, const pa_channel_map& sink_map, const pa_sample_spec& ours,
                  const pa_channel_map& map)
{
  const auto holds = [](pa_sample_format_t sink_format, pa_sample_format_t our) {
    switch (our) {
    case PA_SAMPLE_S16LE:
      return sink_format == PA_SAMPLE_S16LE || sink_format == PA_SAMPLE_S24LE || sink_format == PA_SAMPLE_S24_32LE ||
             sink_format == PA_SAMPLE_S32LE || sink_format == PA_SAMPLE_FLOAT32LE;
    case PA_SAMPLE_S24LE:
      return sink_format == PA_SAMPLE_S24LE || sink_format == PA_SAMPLE_S24_32LE || sink_format == PA_SAMPLE_S32LE ||
             sink_format == PA_SAMPLE_FLOAT32LE;
    default: return sink_format == our;
    }
  };
  bool placed = sink.channels == ours.channels;
  for (unsigned c = 0; placed && c < map.channels; ++c)
    placed = pa_channel_map_has_position(&sink_map, map.map[c]);
  return placed && holds(sink.format, ours.format);
}

}  // namespace

// An exact stream the server moved (its sink went, or someone moved it):
// on a sink that would convert it, the play ends rather than go on changed.
void PulseOutput::OnMoved(pa_stream* stream, void* user)
{
  auto* self = static_cast<PulseOutput*>(user);
  const char* name = pa_stream_get_device_name(stream);
  if (!name || self->failed_)
    return;
  pa_operation* op = pa_context_get_sink_info_by_name(
      self->context_, name,
      [](pa_context*, const pa_sink_info* info, int eol, void* user) {
        auto* self = static_cast<PulseOutput*>(user);
        if (eol || !info || !self->stream_)
          return;
        const pa_sample_spec* ours = pa_stream_get_sample_spec(self->stream_);
        const pa_channel_map* map = pa_stream_get_channel_map(self->stream_);
        if (!ours || !map ||
            (info->sample_spec.rate == ours->rate && HoldsSamples(info->sample_spec, info->channel_map, *ours, *map)))
          return;
        self->Fail(WAVERR_BADFORMAT);
      },
      self);
  if (op)
    pa_operation_unref(op);
}

// The sink's format and state, by its name; false where it is gone.
bool PulseOutput::SinkNow(const char* name, SinkState* sink)
{
  struct Query {
    PulseOutput* self;
    SinkState* sink;
    bool found = false;
  } query{this, sink};
  Wait(pa_context_get_sink_info_by_name(
      context_, name,
      [](pa_context*, const pa_sink_info* info, int eol, void* user) {
        auto* q = static_cast<Query*>(user);
        if (!eol && info) {
          q->found = true;
          q->sink->sample_spec = info->sample_spec;
          q->sink->map = info->channel_map;
          q->sink->running = info->state == PA_SINK_RUNNING;
        }
        if (eol)
          pa_threaded_mainloop_signal(q->self->loop_, 0);
      },
      &query));
  return query.found;
}

// PipeWire runs its graph at the rate of a stream that asks for one
// (PipeWire's PulseAudio server asks with the stream's own rate, node.rate)
// where its allowed rates hold it and nothing else plays at another, and a
// sink that follows the graph then runs at it. It tells only once the sink
// runs: a block of silence is played to see, and the sink read again.
bool PulseOutput::GraphTakesRate(const char* name, SinkState* sink)
{
  const std::size_t block_bytes = std::size_t{block_frames_} * frame_bytes_;
  std::fill(block_.begin(), block_.begin() + static_cast<std::ptrdiff_t>(block_bytes), 0);
  if (pa_stream_write(stream_, block_.data(), block_bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0 ||
      !Wait(pa_stream_trigger(stream_, &OnDone, this)))
    return false;
  // A switch suspends the graph's nodes and starts them again at the new
  // rate: some milliseconds, longer on a busy machine. The sink may first
  // be seen running at its old rate, the stream not yet in the graph: a
  // switch follows within 10 ms at a load of 45 on 15 cores. A sink that
  // runs at another rate for kSettleMs stays there.
  using Clock = std::chrono::steady_clock;
  constexpr auto kWait = std::chrono::milliseconds(2000), kSettle = std::chrono::milliseconds(500);
  const Clock::time_point start = Clock::now();
  std::optional<Clock::time_point> running_elsewhere;
  while (!failed_ && Clock::now() - start < kWait) {
    if (!SinkNow(name, sink))
      return false;
    if (sink->running) {
      if (sink->sample_spec.rate == client_.Format().rate)
        return true;
      if (!running_elsewhere)
        running_elsewhere = Clock::now();
      else if (Clock::now() - *running_elsewhere >= kSettle)
        return false;
    }
    pa_threaded_mainloop_unlock(loop_);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    pa_threaded_mainloop_lock(loop_);
  }
  return false;
}

// What the sink the stream plays on does to it. The server converts a
// stream to its sink's rate, channels and sample format: for an exact
// format only where nothing can change (a sample format that holds ours,
// each of our channels a channel of its own), else the open is refused
// saying what the sink takes. Where the classic stream is converted, said.
MMRESULT PulseOutput::CheckSink(const pa_sample_spec& ours, const pa_channel_map& map)
{
  const char* name = pa_stream_get_device_name(stream_);
  if (!name)
    return MMSYSERR_NOERROR;
  SinkState sink;
  if (!SinkNow(name, &sink))
    return MMSYSERR_NOERROR;  // gone already: the stream's own failure tells it
  const bool holds_samples = HoldsSamples(sink.sample_spec, sink.map, ours, map);
  if (holds_samples && sink.sample_spec.rate == ours.rate)
    return MMSYSERR_NOERROR;
  if (holds_samples && pipewire_ && client_.Format().exact && GraphTakesRate(name, &sink))
    return MMSYSERR_NOERROR;
  StreamFormat takes;
  takes.rate = sink.sample_spec.rate;
  takes.channels = sink.sample_spec.channels;
  takes.sample = sink.sample_spec.format == PA_SAMPLE_S16LE     ? StreamFormat::Sample::kS16
                 : sink.sample_spec.format == PA_SAMPLE_FLOAT32LE ? StreamFormat::Sample::kF32
                                                           : StreamFormat::Sample::kS24;
  if (client_.Format().exact) {
    client_.OutputTakes(Describe(takes));
    return WAVERR_BADFORMAT;
  }
  client_.Converts("by the sound server, " + Describe(client_.Format()) + " to " + Describe(takes));
  return MMSYSERR_NOERROR;
}

MMRESULT PulseOutput::Start()
{
  if (!loop_)
    return MMSYSERR_ERROR;
  pa_threaded_mainloop_lock(loop_);
  running_ = !failed_;
  Fill();
  const bool ok = !failed_;
  pa_threaded_mainloop_unlock(loop_);
  return ok ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
}

void PulseOutput::Abort()
{
  Stop(&pa_stream_flush);
}

void PulseOutput::Drain()
{
  Stop(&pa_stream_drain);
}

void PulseOutput::Stop(pa_operation* (*end)(pa_stream*, pa_stream_success_cb_t, void*))
{
  if (!loop_)
    return;
  pa_threaded_mainloop_lock(loop_);
  running_ = false;
  if (stream_ && !failed_)
    Wait(end(stream_, &OnDone, this));
  pa_threaded_mainloop_unlock(loop_);
}

void PulseOutput::Close()
{
  if (!loop_)
    return;
  pa_threaded_mainloop_lock(loop_);
  open_ = false;
  running_ = false;
  if (stream_) {
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_set_moved_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
  }
  if (context_) {
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
  }
  pa_threaded_mainloop_unlock(loop_);
  pa_threaded_mainloop_stop(loop_);
  pa_threaded_mainloop_free(loop_);
  loop_ = nullptr;
  failed_ = false;
}

}  // namespace rtaudio_backend
