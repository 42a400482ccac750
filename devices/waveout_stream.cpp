#include "devices/waveout_stream.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

#include "devices/wake.h"
#include "devices/waveout_ring.h"

namespace {

std::int64_t NowNs()
{
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// This many callbacks in a row whose hand-over failed means the output is
// gone (a dead server fails every write at once, thousands a second; an
// underrun fails one).
constexpr int kFailedHandOvers = 8;

struct Segment {
  WAVEHDR* header;
  const char* samples;          // interleaved frames of the session's format
  std::uint32_t frames;
  std::uint32_t passes;         // kEndlessLoops for ever
};

enum class Command { kOpen, kStart, kAbort, kDrain, kClose };

}  // namespace

// What wakes the UI thread; the sessions share it (see WakeUp).
struct StreamWaveOut::Wake : WakeUp {};

// When a frame of the run is heard: frame `anchor_frame` at `anchor_ns`,
// and on at the sample rate. The audio thread writes it, any thread reads
// it; `seq` is odd while a write is under way.
struct StreamWaveOut::Clock {
  std::atomic<std::int64_t> rate{44100};  // the open stream's, set before it plays
  std::atomic<std::uint32_t> seq{0};
  std::atomic<std::int64_t> anchor_frame{-1};
  std::atomic<std::int64_t> anchor_ns{0};

  void Set(std::int64_t frame, std::int64_t ns)
  {
    seq.fetch_add(1, std::memory_order_acq_rel);
    anchor_frame.store(frame, std::memory_order_relaxed);
    anchor_ns.store(ns, std::memory_order_relaxed);
    seq.fetch_add(1, std::memory_order_acq_rel);
  }

  std::int64_t Now() const
  {
    for (;;) {
      const std::uint32_t before = seq.load(std::memory_order_acquire);
      const std::int64_t frame = anchor_frame.load(std::memory_order_relaxed);
      const std::int64_t ns = anchor_ns.load(std::memory_order_relaxed);
      if ((before & 1) || seq.load(std::memory_order_acquire) != before)
        continue;
      if (frame < 0)
        return -1;
      const std::int64_t heard = frame + (NowNs() - ns) * rate.load(std::memory_order_relaxed) / 1000000000;
      return heard < -1 ? -1 : heard;
    }
  }
};

// One open of the device: its stream, the queues between the UI and the
// audio thread, and the commands for the device thread. The three threads
// share it; it lives while any of them holds it.
struct StreamWaveOut::Session final : StreamClient {
  Session(std::unique_ptr<AudioStream> s, std::shared_ptr<Wake> w, std::shared_ptr<Clock> c, const StreamFormat& f)
      : stream(std::move(s)), wake(std::move(w)), clock(std::move(c)), queued(kQueueCapacity),
        finished(kQueueCapacity), format(f), frame_bytes(f.FrameBytes())
  {
  }

  std::unique_ptr<AudioStream> stream;  // the device thread's alone
  std::shared_ptr<Wake> wake;
  std::shared_ptr<Clock> clock;
  SpscRing<Segment> queued;             // written by the UI, played by the audio thread
  SpscRing<WAVEHDR*> finished;          // played by the audio thread, given back by the UI
  const StreamFormat format;
  const std::size_t frame_bytes;
  // Set by the open, read once it has answered.
  std::string takes, converts;

  // Audio side; the UI sets these only while the callback is halted.
  std::uint32_t frame = 0;              // next frame of the front segment's pass
  std::uint32_t passes_played = 0;
  std::int64_t handed = 0;              // frames of the run handed over
  std::atomic<std::int64_t> limit{-1};  // frames of a run handed over at most; -1 for no limit
  std::uint32_t heard_after = 0;        // what the system holds ahead of this callback
  unsigned seen_write_errors = 0;
  int failed_run = 0;

  // Bit 0: the callback plays the queue; the bits above count halts. Only
  // the UI halts, and the device thread sets bit 0 only when no halt came
  // between a start's request and its run. `busy` pairs with it: each side
  // stores its own before it reads the other's, so after a halt the UI
  // knows the callback is out of the queues.
  std::atomic<std::uint32_t> run{0};
  std::atomic<bool> busy{false};
  std::atomic<bool> failed{false};
  std::atomic<MMRESULT> failure_code{0};
  std::atomic<unsigned> write_errors{0};
  std::atomic<std::int64_t> first_hand_over_ns{0};
  std::atomic<std::uint64_t> underruns{0};
  std::atomic<bool> done{false};        // the device thread has closed the stream and ended

  std::mutex m;
  std::condition_variable cv;
  std::deque<std::pair<Command, std::uint32_t>> commands;
  std::promise<MMRESULT> opened;

  void Send(Command c, std::uint32_t arg = 0)
  {
    {
      const std::lock_guard<std::mutex> lock(m);
      commands.emplace_back(c, arg);
    }
    cv.notify_one();
  }

  static void Work(std::shared_ptr<Session> s);

  const StreamFormat& Format() const override { return format; }
  int Render(void* out, unsigned frames) override;
  void OutputTakes(const std::string& what) override { takes = what; }
  void Converts(const std::string& how) override { converts = how; }
  void HeardAfter(std::uint32_t frames) override { heard_after = frames; }
  void HandOverFailed() override { write_errors.fetch_add(1, std::memory_order_relaxed); }
  void StreamFailed(MMRESULT code) override { Fail(code); }
  void Fail(MMRESULT code);
};

// ---- Device thread: the only caller of the stream.

void StreamWaveOut::Session::Work(std::shared_ptr<Session> s)
{
  bool open = false;
  for (bool going = true; going;) {
    std::pair<Command, std::uint32_t> c;
    {
      std::unique_lock<std::mutex> lock(s->m);
      while (!s->cv.wait_for(lock, std::chrono::milliseconds(AudioStream::kLostPollMs),
                             [&] { return !s->commands.empty(); })) {
        if (open && s->stream->Lost())
          s->Fail(MMSYSERR_NODRIVER);
      }
      c = s->commands.front();
      s->commands.pop_front();
    }
    switch (c.first) {
    case Command::kOpen: {
      const MMRESULT result = s->stream->Open(*s);
      open = result == MMSYSERR_NOERROR;
      s->opened.set_value(result);
      going = open;
      break;
    }
    case Command::kStart: {
      std::uint32_t halted = c.second;
      if (open && s->run.compare_exchange_strong(halted, halted | 1) && s->stream->Start() != MMSYSERR_NOERROR)
        s->Fail(MMSYSERR_ERROR);
      break;
    }
    case Command::kAbort:
      if (open)
        s->stream->Abort();
      break;
    case Command::kDrain:
      if (open)
        s->stream->Drain();
      break;
    case Command::kClose:
      if (open)
        s->stream->Close();
      going = false;
      break;
    }
  }
  s->stream.reset();
  s->done.store(true);
  s->wake->Signal();
}

// ---- Audio thread: copies, counts, signals. No locks, no allocation.

int StreamWaveOut::Session::Render(void* to, unsigned frames)
{
  auto* out = static_cast<char*>(to);
  busy.store(true);
  const bool playing = run.load() & 1;
  if (!playing || failed.load()) {
    std::memset(out, 0, std::size_t{frames} * frame_bytes);
    busy.store(false);
    return playing ? 2 : 0;  // 2: the stream aborts itself, no spinning on a dead server
  }

  // Errors reported since the last callback belong to its hand-over. Hold
  // the queue while hand-overs fail, so nothing counts as played that was not.
  const unsigned errors = write_errors.load(std::memory_order_relaxed);
  if (errors != seen_write_errors) {
    seen_write_errors = errors;
    std::memset(out, 0, std::size_t{frames} * frame_bytes);
    const bool gone = ++failed_run >= kFailedHandOvers;
    if (gone)
      Fail(MMSYSERR_NODRIVER);
    busy.store(false);
    return gone ? 2 : 0;
  }
  failed_run = 0;

  // Past its limit a run plays silence, and the clock runs on from the
  // last frame handed over.
  const std::int64_t most = limit.load(std::memory_order_relaxed);
  const unsigned wanted =
      most < 0 ? frames : static_cast<unsigned>(std::clamp<std::int64_t>(most - handed, 0, frames));
  unsigned done_frames = 0;
  bool any_finished = false;
  if (queued.Front() && wanted > 0)
    clock->Set(handed, NowNs() + std::int64_t{heard_after} * 1000000000 / format.rate);
  while (done_frames < wanted) {
    Segment* s = queued.Front();
    if (!s)
      break;
    const std::uint32_t take = std::min(wanted - done_frames, s->frames - frame);
    if (take > 0) {
      std::memcpy(out + frame_bytes * done_frames, s->samples + frame_bytes * frame, frame_bytes * take);
      if (first_hand_over_ns.load(std::memory_order_relaxed) == 0)
        first_hand_over_ns.store(NowNs(), std::memory_order_relaxed);
      done_frames += take;
      frame += take;
      handed += take;
    }
    if (frame < s->frames)
      continue;
    frame = 0;
    // An empty buffer ends at once, looping or not: it has nothing to repeat.
    if (s->frames == 0 || (s->passes != kEndlessLoops && ++passes_played >= s->passes)) {
      passes_played = 0;
      finished.Push(s->header);  // cannot be full: the UI caps what is outstanding
      queued.Pop();
      any_finished = true;
    }
  }
  if (done_frames < frames) {
    std::memset(out + frame_bytes * done_frames, 0, frame_bytes * (frames - done_frames));
    if (done_frames < wanted)
      underruns.fetch_add(1, std::memory_order_relaxed);  // the queue ran dry
  }
  if (any_finished)
    wake->Signal();
  busy.store(false);
  return 0;
}

void StreamWaveOut::Session::Fail(MMRESULT code)
{
  if (failed.load())
    return;
  failure_code.store(code);
  failed.store(true);
  wake->Signal();
}

// ---- UI thread.

// The UI's hold on one session.
struct StreamWaveOut::Link {
  std::shared_ptr<Session> s;
  std::thread worker;
  HWAVEOUT handle = 0;
  WaveOutTarget* target = nullptr;
  int outstanding = 0;          // written and not yet given back
  bool started = false;         // a start was asked for since the last halt
  bool failure_posted = false;
  bool tell_close = false;      // post MM_WOM_CLOSE once the stream has closed
};

StreamWaveOut::StreamWaveOut(StreamMaker make_stream)
    : make_stream_(std::move(make_stream)), clock_(std::make_shared<Clock>())
{
}

StreamWaveOut::~StreamWaveOut()
{
  if (open_) {
    open_->target = nullptr;
    Halt(*open_->s);
    open_->s->Send(Command::kAbort);
    open_->s->Send(Command::kClose);
    Retire(std::move(open_), false);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kExitBoundMs);
  for (auto& link : closing_) {
    while (!link->s->done.load() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A thread stuck in a hung sound system keeps its session alive itself.
    if (link->s->done.load())
      link->worker.join();
    else
      link->worker.detach();
  }
}

bool StreamWaveOut::Valid(HWAVEOUT h) const { return h != 0 && open_ && h == open_->handle; }

void StreamWaveOut::Halt(Session& s)
{
  std::uint32_t r = s.run.load();
  while (!s.run.compare_exchange_weak(r, (r | 1) + 1)) {
  }
  // The callback only copies: microseconds. A caller at realtime priority
  // must not keep a preempted callback off its core, so after a few turns
  // it sleeps instead of yielding (a yield gives way to its own priority only).
  for (int turn = 0; s.busy.load(); ++turn) {
    if (turn < 64)
      std::this_thread::yield();
    else
      std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
}

void StreamWaveOut::Post(const Link& link, unsigned message, WAVEHDR* header, MMRESULT error)
{
  if (link.target)
    link.target->Post({message, link.handle, header, error});
}

void StreamWaveOut::GiveBack(Link& link, WAVEHDR* header)
{
  --link.outstanding;
  header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
  Post(link, MM_WOM_DONE, header);
}

void StreamWaveOut::DrainFinished(Link& link)
{
  while (WAVEHDR** h = link.s->finished.Front()) {
    WAVEHDR* header = *h;
    link.s->finished.Pop();
    GiveBack(link, header);
  }
  if (link.s->failed.load() && !link.failure_posted) {
    link.failure_posted = true;
    Post(link, WOM_FAILED, nullptr, link.s->failure_code.load());
  }
}

void StreamWaveOut::Reap()
{
  for (auto it = closing_.begin(); it != closing_.end();) {
    Link& link = **it;
    if (!link.s->done.load()) {
      ++it;
      continue;
    }
    link.worker.join();  // it has ended or is ending
    if (link.tell_close)
      Post(link, MM_WOM_CLOSE);
    it = closing_.erase(it);
  }
}

void StreamWaveOut::Service()
{
  wake_->Clear();
  if (open_)
    DrainFinished(*open_);
  Reap();
}

void StreamWaveOut::Retire(std::unique_ptr<Link> link, bool tell_close)
{
  link->tell_close = tell_close;
  closing_.push_back(std::move(link));
}

std::int64_t StreamWaveOut::StartedAtNs() const { return started_ns_; }

const StreamWaveOut::Session* StreamWaveOut::Latest() const
{
  if (open_)
    return open_->s.get();
  return closing_.empty() ? nullptr : closing_.back()->s.get();
}

std::int64_t StreamWaveOut::FirstHandOverNs() const
{
  const Session* s = Latest();
  return s ? s->first_hand_over_ns.load() : 0;
}

void StreamWaveOut::SetFrameLimit(std::int64_t frames)
{
  limit_ = frames;
  if (open_)
    open_->s->limit.store(frames);
}

std::uint64_t StreamWaveOut::Underruns() const
{
  const Session* s = Latest();
  return s ? s->underruns.load() : 0;
}

unsigned StreamWaveOut::HandOverErrors() const
{
  const Session* s = Latest();
  return s ? s->write_errors.load() : 0;
}

int StreamWaveOut::StillClosing() const
{
  return static_cast<int>(std::count_if(closing_.begin(), closing_.end(),
                                        [](const auto& link) { return !link->s->done.load(); }));
}

MMRESULT StreamWaveOut::waveOutOpen(HWAVEOUT* phwo, unsigned deviceId, const WAVEFORMATEX* format,
                                     WaveOutTarget* target)
{
  if (const MMRESULT refused = CheckOpen(phwo, deviceId, format, target, open_ != nullptr))
    return refused;
  return OpenWith(phwo, StreamFormat{}, target);
}

MMRESULT StreamWaveOut::OpenFormat(HWAVEOUT* phwo, const StreamFormat& format, WaveOutTarget* target)
{
  if (!phwo || !target)
    return MMSYSERR_INVALPARAM;
  if (!format.Valid())
    return WAVERR_BADFORMAT;
  if (open_)
    return MMSYSERR_ALLOCATED;
  return OpenWith(phwo, format, target);
}

std::string StreamWaveOut::OutputTakes() const { return takes_; }

std::string StreamWaveOut::Conversion() const { return open_ ? open_->s->converts : std::string(); }

MMRESULT StreamWaveOut::OpenWith(HWAVEOUT* phwo, const StreamFormat& format, WaveOutTarget* target)
{
  takes_.clear();
  if (!wake_) {
    auto wake = std::make_shared<Wake>();
    if (!wake->Valid())
      return MMSYSERR_ERROR;
    wake_ = std::move(wake);
  }
  // The wake-up is heard in the loop of the thread that opens.
  if (!notifier_)
    notifier_ = wake_->Listen([this] { Service(); });
  if (!notifier_)
    return MMSYSERR_ERROR;  // a thread with no loop would never hear a header come back
  Reap();

  auto link = std::make_unique<Link>();
  link->s = std::make_shared<Session>(make_stream_(), wake_, clock_, format);
  link->s->limit.store(limit_);
  std::future<MMRESULT> opened = link->s->opened.get_future();
  link->s->Send(Command::kOpen);
  try {
    link->worker = std::thread(&Session::Work, link->s);
  } catch (const std::system_error&) {
    return MMSYSERR_NOMEM;
  }
  if (opened.wait_for(std::chrono::milliseconds(kOpenBoundMs)) != std::future_status::ready) {
    // The system does not answer. Should the open ever come through, the
    // stream closes straight away.
    link->s->Send(Command::kClose);
    Retire(std::move(link), false);
    return MMSYSERR_NOTENABLED;
  }
  const MMRESULT result = opened.get();
  if (result != MMSYSERR_NOERROR) {
    takes_ = link->s->takes;
    Retire(std::move(link), false);
    return result;
  }
  clock_->rate.store(format.rate);
  link->handle = ++last_handle_;
  link->target = target;
  *phwo = link->handle;
  open_ = std::move(link);
  Post(*open_, MM_WOM_OPEN);
  return MMSYSERR_NOERROR;
}

MMRESULT StreamWaveOut::waveOutPrepareHeader(HWAVEOUT h, WAVEHDR* header, unsigned size)
{
  if (!Valid(h))
    return MMSYSERR_INVALHANDLE;
  return MarkPrepared(header, size);
}

MMRESULT StreamWaveOut::waveOutWrite(HWAVEOUT h, WAVEHDR* header, unsigned size)
{
  if (!Valid(h))
    return MMSYSERR_INVALHANDLE;
  if (!header || size < sizeof(WAVEHDR) || (!header->lpData && header->dwBufferLength))
    return MMSYSERR_INVALPARAM;
  if (header->dwFlags & WHDR_INQUEUE)
    return WAVERR_STILLPLAYING;
  if (!(header->dwFlags & WHDR_PREPARED))
    return WAVERR_UNPREPARED;
  Link& link = *open_;
  Session& s = *link.s;
  if (s.failed.load())
    return MMSYSERR_NODRIVER;
  if (link.outstanding >= kQueueCapacity)
    return MMSYSERR_NOMEM;

  const std::uint32_t passes = LoopsOnItself(*header) ? std::max<std::uint32_t>(header->dwLoops, 1) : 1;
  header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
  s.queued.Push({header, header->lpData, static_cast<std::uint32_t>(header->dwBufferLength / s.frame_bytes), passes});
  ++link.outstanding;
  if (!link.started) {
    // The callback is halted: its side is ours to set until the start runs.
    s.frame = 0;
    s.passes_played = 0;
    s.handed = 0;
    clock_->Set(-1, 0);
    s.failed_run = 0;
    s.seen_write_errors = s.write_errors.load();
    s.first_hand_over_ns.store(0);
    started_ns_ = NowNs();
    // The stream starts once this handler is done: a system that fills a
    // deep buffer at once would otherwise drain the first header before
    // the handler has written the second.
    if (notifier_)
      notifier_->Later([session = link.s, halts = s.run.load()] { session->Send(Command::kStart, halts); });
    link.started = true;
  }
  return MMSYSERR_NOERROR;
}

MMRESULT StreamWaveOut::waveOutReset(HWAVEOUT h)
{
  if (!Valid(h))
    return MMSYSERR_INVALHANDLE;
  Link& link = *open_;
  Session& s = *link.s;
  Halt(s);
  if (link.started) {
    // A reset that cuts into what was written drops what the system holds.
    // Once every header has been handed over, the system holds the last of
    // them, already reported played: that plays out.
    s.Send(s.queued.Empty() ? Command::kDrain : Command::kAbort);
    link.started = false;
  }
  // Played ones first, then the failure if it came before, then the rest.
  DrainFinished(link);
  while (Segment* seg = s.queued.Front()) {
    WAVEHDR* header = seg->header;
    s.queued.Pop();
    GiveBack(link, header);
  }
  s.frame = 0;
  s.passes_played = 0;
  return MMSYSERR_NOERROR;
}

MMRESULT StreamWaveOut::waveOutClose(HWAVEOUT h)
{
  if (!Valid(h))
    return MMSYSERR_INVALHANDLE;
  DrainFinished(*open_);
  if (!open_->s->queued.Empty())
    return WAVERR_STILLPLAYING;
  Halt(*open_->s);
  DrainFinished(*open_);
  if (open_->started) {
    open_->s->Send(Command::kDrain);  // the last header plays out
    open_->started = false;
  }
  open_->s->Send(Command::kClose);
  Retire(std::move(open_), true);
  return MMSYSERR_NOERROR;
}

MMRESULT StreamWaveOut::waveOutUnprepareHeader(HWAVEOUT h, WAVEHDR* header, unsigned size)
{
  if (!Valid(h))
    return MMSYSERR_INVALHANDLE;
  return MarkUnprepared(header, size);
}

void StreamWaveOut::LeaveThread()
{
  // Streams still closing are reaped at the next open or at the end.
  notifier_.reset();
}

std::int64_t StreamWaveOut::PlayedFrame() const { return clock_->Now(); }
