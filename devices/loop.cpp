#include "devices/loop.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "devices/wake.h"

// ---- Which loop a thread has.

namespace {

thread_local EventLoop* this_threads = nullptr;
std::atomic<EventLoop*> fallback{nullptr};

}  // namespace

EventLoop* EventLoop::OfThisThread() { return this_threads ? this_threads : fallback.load(); }

void EventLoop::SetFallback(EventLoop* loop) { fallback.store(loop); }

EventLoop* EventLoop::SetThisThreads(EventLoop* loop) { return std::exchange(this_threads, loop); }

std::unique_ptr<EventLoop::Watch> WakeUp::Listen(std::function<void()> on_wake) const
{
  EventLoop* loop = EventLoop::OfThisThread();
  return loop ? loop->Listen(*this, std::move(on_wake)) : nullptr;
}

// ---- Our loop.

// What the loop, its watches and its targets share: a watch or a target may
// outlive the loop and then posts into nothing.
struct Loop::Core {
  struct Entry {
    const WakeUp* wake;
    std::function<void()> on_wake;
    bool running = false;  // inside its handler: not heard by a nested run
    bool gone = false;     // its watch has been destroyed
  };

  WakeUp posted_wake;
  std::mutex m;
  std::deque<std::function<void()>> posted;  // under m
  // The loop's thread alone from here.
  std::vector<std::shared_ptr<Entry>> watches;

  bool AnyPosted()
  {
    const std::lock_guard<std::mutex> lock(m);
    return !posted.empty();
  }

  void Post(std::function<void()> call)
  {
    {
      const std::lock_guard<std::mutex> lock(m);
      posted.push_back(std::move(call));
    }
    posted_wake.Signal();
  }

  // The calls queued when the turn began, taken one at a time, so a call
  // that runs the loop inside finds the calls after it still queued, in
  // order; those posted meanwhile wait for the next turn and its wake-ups.
  // A burst of calls costs one wait, not one each. Stops once `done` holds.
  void RunPosted(const std::function<bool()>& done)
  {
    std::size_t queued;
    {
      const std::lock_guard<std::mutex> lock(m);
      queued = posted.size();
    }
    for (; queued > 0; --queued) {
      std::function<void()> call;
      {
        const std::lock_guard<std::mutex> lock(m);
        if (posted.empty())
          return;
        call = std::move(posted.front());
        posted.pop_front();
      }
      call();
      if (queued > 1 && done())
        return;
    }
  }
};

namespace {

class LoopWatch final : public EventLoop::Watch {
public:
  LoopWatch(std::shared_ptr<Loop::Core> core, std::shared_ptr<Loop::Core::Entry> entry)
      : core_(std::move(core)), entry_(std::move(entry))
  {
  }
  ~LoopWatch() override
  {
    entry_->gone = true;
    std::erase(core_->watches, entry_);
  }
  void Later(std::function<void()> call) override
  {
    core_->Post([entry = entry_, call = std::move(call)] {
      if (!entry->gone)
        call();
    });
  }

private:
  std::shared_ptr<Loop::Core> core_;
  std::shared_ptr<Loop::Core::Entry> entry_;
};

}  // namespace

Loop::Loop() : core_(std::make_shared<Core>()), replaced_(SetThisThreads(this)) {}

Loop::~Loop()
{
  SetThisThreads(replaced_);
  std::deque<std::function<void()>> dropped;
  {
    const std::lock_guard<std::mutex> lock(core_->m);
    dropped.swap(core_->posted);
  }
  for (auto& entry : core_->watches)
    entry->gone = true;
}

bool Loop::Valid() const { return core_->posted_wake.Valid(); }

void Loop::Post(std::function<void()> call) { core_->Post(std::move(call)); }

std::unique_ptr<EventLoop::Watch> Loop::Listen(const WakeUp& wake, std::function<void()> on_wake)
{
  auto entry = std::make_shared<Core::Entry>(Core::Entry{&wake, std::move(on_wake)});
  core_->watches.push_back(entry);
  return std::make_unique<LoopWatch>(core_, std::move(entry));
}

bool Loop::RunUntil(const std::function<bool()>& done, int ms)
{
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
  Core& c = *core_;
  std::vector<const WakeUp*> wakes;
  std::vector<std::shared_ptr<Core::Entry>> heard;
  for (;;) {
    if (done())
      return true;
    int wait = -1;
    if (ms >= 0) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0)
        return false;
      wait = static_cast<int>(left);
    }
    // Each turn hears one wake-up and runs the calls already posted, so
    // neither keeps the other waiting.
    wakes.assign(1, &c.posted_wake);
    heard.clear();
    for (const auto& entry : c.watches)
      if (!entry->running) {
        wakes.push_back(entry->wake);
        heard.push_back(entry);
      }
    const int fired = WakeUp::WaitAny(wakes, c.AnyPosted() ? 0 : wait);
    if (fired == 0) {
      c.posted_wake.Clear();
    } else if (fired > 0) {
      Core::Entry& entry = *heard[static_cast<std::size_t>(fired) - 1];
      if (!entry.gone) {
        entry.running = true;
        entry.on_wake();
        entry.running = false;
      }
      if (done())
        return true;
    }
    c.RunPosted(done);
  }
}

// ---- Notes into the loop.

LoopWaveOutTarget::LoopWaveOutTarget(Loop& loop, std::function<void(const WaveOutNote&)> deliver)
    : core_(loop.core_), deliver_(std::make_shared<std::function<void(const WaveOutNote&)>>(std::move(deliver)))
{
}

LoopWaveOutTarget::~LoopWaveOutTarget() { *deliver_ = nullptr; }

void LoopWaveOutTarget::Post(const WaveOutNote& note)
{
  core_->Post([deliver = deliver_, note] {
    if (*deliver)
      (*deliver)(note);
  });
}
