/*
 * Runs an Engine on a second thread and carries calls both ways between it and the threads that
 * use it. Commands enter a mutex-guarded queue with a wake-up, and TakeCommands runs them from the
 * engine's loop. View calls return through the relay's own queue, drained on the view's thread.
 * Start waits until Main has built the engine or given up; the destructor queues a quit behind
 * earlier commands, joins, then makes the view calls left over.
 */
#include "engine/engine_thread.h"

#include <future>
#include <utility>

#include "devices/loop.h"
#include "devices/realtime.h"

// The view as the generator sees it from its thread: each call queued for
// the view's thread, which makes them in order when it drains the queue.
class EngineThread::Relay final : public GeneratorView {
public:
  explicit Relay(GeneratorView& view) : view_(view) {}

  bool Valid() const { return wake_.Valid(); }
  const WakeUp& Wake() const { return wake_; }
  void Signal() const { wake_.Signal(); }

  void Drain()  // the view's thread
  {
    // Cleared before the queue is read: a call queued after this signals again, so none is left
    // without a wake-up.
    wake_.Clear();
    for (;;) {
      std::function<void(GeneratorView&)> call;
      {
        const std::lock_guard<std::mutex> lock(m_);
        if (calls_.empty())
          return;
        // Taken out under the lock but run outside it, so the engine's thread can keep queuing
        // during a slow view call and a nested Drain can lock again.
        call = std::move(calls_.front());
        calls_.pop_front();
      }
      call(view_);  // may show a box, whose loop drains what follows
    }
  }

  void ShowAllocationFailed(Block what) override { Send([=](GeneratorView& v) { v.ShowAllocationFailed(what); }); }
  void ShowMemoryMissing() override { Send([](GeneratorView& v) { v.ShowMemoryMissing(); }); }
  // The capture copies the string, since the reference may be dead by the time the view's thread
  // makes the call.
  void ShowRefusal(const std::string& text) override { Send([=](GeneratorView& v) { v.ShowRefusal(text); }); }
  void ShowOpenFailure(MMRESULT code) override { Send([=](GeneratorView& v) { v.ShowOpenFailure(code); }); }
  void ShowDeviceStopped(MMRESULT code) override { Send([=](GeneratorView& v) { v.ShowDeviceStopped(code); }); }
  void ShowRelockFailed(int header) override { Send([=](GeneratorView& v) { v.ShowRelockFailed(header); }); }
  void ShowStarted(speeds speed, std::int32_t f_min) override
  {
    Send([=](GeneratorView& v) { v.ShowStarted(speed, f_min); });
  }
  void ShowOpened() override { Send([](GeneratorView& v) { v.ShowOpened(); }); }
  void ShowFrequencyNow(long double f, std::int64_t from) override
  {
    Send([=](GeneratorView& v) { v.ShowFrequencyNow(f, from); });
  }
  void ShowLastMarker(long double f, std::int64_t from) override
  {
    Send([=](GeneratorView& v) { v.ShowLastMarker(f, from); });
  }
  void ShowNoMarkerYet() override { Send([](GeneratorView& v) { v.ShowNoMarkerYet(); }); }
  void ShowClosed() override { Send([](GeneratorView& v) { v.ShowClosed(); }); }
  void ShowManualFrequency(Side side, long double f) override
  {
    Send([=](GeneratorView& v) { v.ShowManualFrequency(side, f); });
  }
  void ShowManualPosition(Side side, int position) override
  {
    Send([=](GeneratorView& v) { v.ShowManualPosition(side, position); });
  }
  void ShowChirpSum(double sum, std::int64_t from) override
  {
    Send([=](GeneratorView& v) { v.ShowChirpSum(sum, from); });
  }

private:
  void Send(std::function<void(GeneratorView&)> call)
  {
    {
      const std::lock_guard<std::mutex> lock(m_);
      calls_.push_back(std::move(call));
    }
    wake_.Signal();
  }

  GeneratorView& view_;
  WakeUp wake_;
  std::mutex m_;
  std::deque<std::function<void(GeneratorView&)>> calls_;  // under m_
};

EngineThread::EngineThread(GeneratorView& view, bool relayed)
    : relay_(relayed ? std::make_unique<Relay>(view) : nullptr), view_(view)
{
}

std::unique_ptr<EngineThread> EngineThread::Start(GlobalMemory& memory, WaveOut& device, GeneratorView& view,
                                                  EventLoop* view_loop)
{
  std::unique_ptr<EngineThread> t(new EngineThread(view, view_loop != nullptr));
  // Checked before the thread exists, so there is nothing to join on this way out.
  if (!t->command_wake_.Valid() || (t->relay_ && !t->relay_->Valid()))
    return nullptr;
  if (t->relay_) {
    Relay* relay = t->relay_.get();
    t->view_watch_ = view_loop->Listen(relay->Wake(), [relay] { relay->Drain(); });
  }
  std::promise<bool> ready;
  std::future<bool> made = ready.get_future();
  EngineThread* self = t.get();
  // The captured references include a promise on this stack frame; the wait on the next line keeps
  // it alive until Main has answered.
  t->thread_ = std::thread([self, &memory, &device, &ready] { self->Main(memory, device, ready); });
  if (!made.get()) {
    // Once joined, the thread is no longer joinable, so the destructor posts no quit to a Main
    // that has already returned.
    t->thread_.join();
    return nullptr;
  }
  return t;
}

EngineThread::~EngineThread()
{
  if (thread_.joinable()) {
    // Set by a command, so only the engine's thread touches the flag and whatever was posted
    // earlier runs first.
    Call([this](Engine&) { quit_ = true; });
    thread_.join();
  }
  // After the join nothing more can be relayed, so this drain gets the last of the view's calls.
  if (relay_)
    relay_->Drain();
  view_watch_.reset();
}

std::uint64_t EngineThread::Post(Order order)
{
  return Call([order = std::move(order)](Engine& engine) { engine.Take(order); });
}

std::uint64_t EngineThread::Call(std::function<void(Engine&)> call)
{
  std::uint64_t ticket;
  {
    const std::lock_guard<std::mutex> lock(m_);
    commands_.push_back(std::move(call));
    // Numbered under the same lock as the push, so tickets follow queue order from 1: the third
    // command gets 3, and Taken(3) holds once three have run.
    ticket = ++posted_;
  }
  command_wake_.Signal();
  return ticket;
}

void EngineThread::Drain()
{
  if (relay_)
    relay_->Drain();
}

void EngineThread::Main(GlobalMemory& memory, WaveOut& device, std::promise<bool>& ready)
{
  priority_line_ = PromoteThisThread().line;
  Loop loop;
  if (!loop.Valid()) {
    ready.set_value(false);
    return;
  }
  loop_ = &loop;
  // The callback looks up engine_ when a note arrives, which lets the target exist before the
  // engine that is built with it.
  LoopWaveOutTarget target(loop, [this](const WaveOutNote& note) { engine_->Notify(note); });
  engine_ = std::make_unique<Engine>(memory, device, relay_ ? static_cast<GeneratorView&>(*relay_) : view_,
                                     static_cast<GeneratorHost&>(*this), target);
  // Listened to only once engine_ is set, as TakeCommands dereferences it.
  const std::unique_ptr<EventLoop::Watch> commands = loop.Listen(command_wake_, [this] { TakeCommands(); });
  // Also publishes engine_ and the priority line to the thread waiting in Start, which may read
  // them from then on.
  ready.set_value(true);  // `ready` is gone from here
  loop.RunUntil([this] { return quit_; }, -1);
  engine_->LeaveThread();
}

void EngineThread::TakeCommands()
{
  command_wake_.Clear();
  // The generator's wait runs this same loop, so a command's wake-up can land here in the middle
  // of a generator call; running it now would re-enter the generator.
  if (waiting_)
    return;  // taken once the wait is over
  while (!quit_) {
    Command command;
    {
      const std::lock_guard<std::mutex> lock(m_);
      if (commands_.empty())
        return;
      command = std::move(commands_.front());
      commands_.pop_front();
    }
    command(*engine_);
    // Counted after the command has run, so a ticket means finished, not just dequeued. The
    // release pairs with the acquire in Taken, making the command's writes visible to whoever sees
    // the count.
    taken_.fetch_add(1, std::memory_order_release);
    if (relay_)
      relay_->Signal();  // a view waiting for it wakes
  }
}

bool EngineThread::WaitFor(const std::function<bool()>& done, int ms)
{
  // Device notifications run while the generator waits; commands wait their turn.
  waiting_ = true;
  const bool met = loop_->RunUntil(done, ms);
  waiting_ = false;
  // TakeCommands cleared the wake-up when it turned back during the wait; without a new signal
  // those commands would sit until the next post.
  command_wake_.Signal();  // those that came meanwhile
  return met;
}
