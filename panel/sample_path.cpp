#include "panel/sample_path.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <thread>

#include "devices/wake.h"
#include "devices/waveout_ring.h"
#include "devices/realtime.h"

namespace {

// One call of the generator to its view, carried to the window's thread.
struct ViewNote {
  enum class Kind {
    allocation, memory, refusal, open_failure, device_stopped, relock, started, opened, fnow, marker, no_marker,
    closed, manual_frequency, manual_position, chirp_sum, done
  };
  explicit ViewNote(Kind k = Kind::done, int a_ = 0, long double f_ = 0.0L, speeds speed_ = speeds::slow,
                    std::int64_t from_ = -1)
      : kind(k), a(a_), f(f_), speed(speed_), from(from_)
  {
  }
  Kind kind;
  int a;
  long double f;
  speeds speed;
  std::int64_t from;
  std::string text;
};


}  // namespace

struct SamplePath::Queues {
  SpscRing<Order> commands{256};
  WakeUp command_wake;
  // Generous: readings come four a second, and a window that does not
  // drain them for minutes loses the oldest readings, never a sample.
  SpscRing<ViewNote> notes{4096};
  WakeUp view_wake;
  std::atomic<std::uint64_t> done{0};
  std::string priority_note;
};

// The view as the generator sees it: the window itself when both share a
// thread, else a queue the window drains.
class SamplePath::Relay final : public GeneratorView {
public:
  Relay(GeneratorView& view, Queues* queues) : view_(view), queues_(queues) {}

  void Drain()  // the window's thread
  {
    queues_->view_wake.Clear();
    while (ViewNote* n = queues_->notes.Front()) {
      const ViewNote note = std::move(*n);
      queues_->notes.Pop();
      Show(view_, note);
    }
  }

  void ShowAllocationFailed(Block what) override { Send(ViewNote(ViewNote::Kind::allocation, static_cast<int>(what))); }
  void ShowMemoryMissing() override { Send(ViewNote(ViewNote::Kind::memory)); }
  void ShowRefusal(const std::string& text) override
  {
    ViewNote n(ViewNote::Kind::refusal);
    n.text = text;
    Send(std::move(n));
  }
  void ShowOpenFailure(MMRESULT code) override { Send(ViewNote(ViewNote::Kind::open_failure, static_cast<int>(code))); }
  void ShowDeviceStopped(MMRESULT code) override { Send(ViewNote(ViewNote::Kind::device_stopped, static_cast<int>(code))); }
  void ShowRelockFailed(int header) override { Send(ViewNote(ViewNote::Kind::relock, header)); }
  void ShowStarted(speeds speed, std::int32_t f_min) override
  {
    Send(ViewNote(ViewNote::Kind::started, f_min, 0.0L, speed));
  }
  void ShowOpened() override { Send(ViewNote(ViewNote::Kind::opened)); }
  void ShowFrequencyNow(long double f, std::int64_t from) override
  {
    Send(ViewNote(ViewNote::Kind::fnow, 0, f, speeds::slow, from));
  }
  void ShowLastMarker(long double f, std::int64_t from) override
  {
    Send(ViewNote(ViewNote::Kind::marker, 0, f, speeds::slow, from));
  }
  void ShowNoMarkerYet() override { Send(ViewNote(ViewNote::Kind::no_marker)); }
  void ShowClosed() override { Send(ViewNote(ViewNote::Kind::closed)); }
  void ShowManualFrequency(Side side, long double f) override
  {
    Send(ViewNote(ViewNote::Kind::manual_frequency, static_cast<int>(side), f));
  }
  void ShowManualPosition(Side side, int position) override
  {
    Send(ViewNote(ViewNote::Kind::manual_position, static_cast<int>(side), static_cast<long double>(position)));
  }
  void ShowChirpSum(double sum, std::int64_t from) override
  {
    Send(ViewNote(ViewNote::Kind::chirp_sum, 0, sum, speeds::slow, from));
  }

  void Done() { Send(ViewNote(ViewNote::Kind::done)); }

private:
  void Send(ViewNote note)
  {
    if (!queues_) {
      Show(view_, note);
      return;
    }
    queues_->notes.Push(std::move(note));  // full only if the window has hung for minutes
    queues_->view_wake.Signal();
  }

  static void Show(GeneratorView& v, const ViewNote& n)
  {
    using K = ViewNote::Kind;
    switch (n.kind) {
    case K::allocation: v.ShowAllocationFailed(static_cast<Block>(n.a)); break;
    case K::memory: v.ShowMemoryMissing(); break;
    case K::refusal: v.ShowRefusal(n.text); break;
    case K::open_failure: v.ShowOpenFailure(static_cast<MMRESULT>(n.a)); break;
    case K::device_stopped: v.ShowDeviceStopped(static_cast<MMRESULT>(n.a)); break;
    case K::relock: v.ShowRelockFailed(n.a); break;
    case K::started: v.ShowStarted(n.speed, n.a); break;
    case K::opened: v.ShowOpened(); break;
    case K::fnow: v.ShowFrequencyNow(n.f, n.from); break;
    case K::marker: v.ShowLastMarker(n.f, n.from); break;
    case K::no_marker: v.ShowNoMarkerYet(); break;
    case K::closed: v.ShowClosed(); break;
    case K::manual_frequency: v.ShowManualFrequency(static_cast<Side>(n.a), n.f); break;
    case K::manual_position: v.ShowManualPosition(static_cast<Side>(n.a), static_cast<int>(n.f)); break;
    case K::chirp_sum: v.ShowChirpSum(static_cast<double>(n.f), n.from); break;
    case K::done: break;
    }
  }

  GeneratorView& view_;
  Queues* queues_;  // null: the view is on this thread
};

SamplePath::SamplePath(GlobalMemory& memory, WaveOut& wave_out, GeneratorView& view, Thread where)
    : where_(where), queues_(std::make_shared<Queues>())
{
  const bool own = where == Thread::own && queues_->command_wake.Valid() && queues_->view_wake.Valid();
  if (!own)
    where_ = Thread::window;
  relay_ = std::make_unique<Relay>(view, own ? queues_.get() : nullptr);
  engine_ = std::make_unique<Engine>(memory, wave_out, *relay_, static_cast<GeneratorHost&>(*this),
                                     static_cast<WaveOutTarget&>(*this));
  if (!own)
    return;

  view_listener_ = queues_->view_wake.Listen([this] { relay_->Drain(); });
  thread_ = std::make_unique<QThread>();
  thread_->setObjectName(QStringLiteral("quorvox-samples"));
  moveToThread(thread_.get());
  thread_->start();
  QMetaObject::invokeMethod(
      this,
      [this] {
        queues_->priority_note = PromoteThisThread().line;
        command_listener_ = queues_->command_wake.Listen([this] { RunCommands(); });
      },
      Qt::BlockingQueuedConnection);
}

SamplePath::~SamplePath()
{
  if (!thread_)
    return;
  QThread* window_thread = QCoreApplication::instance() ? QCoreApplication::instance()->thread() : nullptr;
  QMetaObject::invokeMethod(
      this,
      [this, window_thread] {
        command_listener_.reset();
        engine_->LeaveThread();
        if (window_thread)
          moveToThread(window_thread);
      },
      Qt::BlockingQueuedConnection);
  thread_->quit();
  thread_->wait();
  relay_->Drain();
}

std::string SamplePath::PriorityNote() const { return where_ == Thread::own ? queues_->priority_note : std::string(); }

void SamplePath::Run(Order order)
{
  if (where_ == Thread::window) {
    engine_->Take(order);
    return;
  }
  // Only this thread pushes; the generator's thread takes them in order.
  while (!queues_->commands.Push(order))
    std::this_thread::yield();
  const std::uint64_t mine = ++sent_;
  queues_->command_wake.Signal();

  // A command sent while one waits (a timer's) waits inside the first's hold.
  std::unique_ptr<HeldInput> hold;
  if (!holding_) {
    hold = std::make_unique<HeldInput>(input_of_, passes_);
    holding_ = hold.get();
  }
  QElapsedTimer waited;
  waited.start();
  QTimer tick;  // bounds each blocking wait
  tick.start(20);
  while (queues_->done.load(std::memory_order_acquire) < mine && waited.elapsed() < kCommandBoundMs)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  if (!hold) {
    relay_->Drain();
    return;
  }
  hold->Release();  // a box the command shows takes input
  holding_ = nullptr;
  relay_->Drain();  // what the command showed comes before what follows it
  if (exiting_ && exiting_())
    hold->Drop();
  else
    hold->Deliver();
}

void SamplePath::HoldInputOf(QObject* window, HeldInput::Passes passes, std::function<bool()> exiting)
{
  input_of_ = window;
  passes_ = std::move(passes);
  exiting_ = std::move(exiting);
}

void SamplePath::RunCommands()
{
  queues_->command_wake.Clear();
  if (waiting_)
    return;  // taken once the wait is over
  while (Order* o = queues_->commands.Front()) {
    const Order order = std::move(*o);
    queues_->commands.Pop();
    engine_->Take(order);
    queues_->done.fetch_add(1, std::memory_order_release);
    relay_->Done();
  }
}

bool SamplePath::WaitFor(const std::function<bool()>& done, int ms)
{
  // Device notifications run while we wait; commands wait their turn.
  waiting_ = true;
  QElapsedTimer waited;
  waited.start();
  // A steady tick bounds each blocking wait, whatever nested loops consume.
  QTimer tick;
  tick.start(20);
  bool met = true;
  while (!done()) {
    if (waited.elapsed() >= ms) {
      met = false;
      break;
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
  }
  waiting_ = false;
  if (where_ == Thread::own)
    queues_->command_wake.Signal();  // commands that came meanwhile
  else if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance())
    d->wakeUp();  // input held back during the wait would otherwise sit until the next event
  return met;
}

bool SamplePath::event(QEvent* e)
{
  if (e->type() != WaveOutEvent::EventType())
    return QtWaveOutTarget::event(e);
  engine_->Notify(static_cast<WaveOutEvent*>(e)->Note());
  return true;
}
