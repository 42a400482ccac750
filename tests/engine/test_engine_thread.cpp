// The engine on a thread of its own: commands posted from other threads are
// taken there in order, a whole run plays there, and the view hears of it
// on its own thread's loop, or on the engine's for a view that lives there.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devices/loop.h"
#include "engine/engine_thread.h"
#include "tests/engine/fake_device.h"

namespace {

// The view's calls, each with the thread it came on.
class ThreadView final : public GeneratorView {
public:
  void ShowAllocationFailed(Block) override { Log("allocation"); }
  void ShowMemoryMissing() override { Log("memory missing"); }
  void ShowRefusal(const std::string& text) override { Log("refusal " + text); }
  void ShowOpenFailure(MMRESULT) override { Log("open failure"); }
  void ShowDeviceStopped(MMRESULT) override { Log("device stopped"); }
  void ShowRelockFailed(int) override { Log("relock failed"); }
  void ShowStarted(speeds, std::int32_t f_min) override { Log("started " + std::to_string(f_min)); }
  void ShowOpened() override { Log("opened"); }
  void ShowFrequencyNow(long double, std::int64_t) override { Note(); ++readings; }
  void ShowLastMarker(long double, std::int64_t) override { Log("marker"); }
  void ShowNoMarkerYet() override { Log("no marker"); }
  void ShowClosed() override { Log("closed"); }
  void ShowManualFrequency(Side, long double) override { Note(); }
  void ShowManualPosition(Side, int) override { Note(); }
  void ShowChirpSum(double, std::int64_t) override { Note(); }

  bool Saw(const std::string& call)
  {
    const std::lock_guard<std::mutex> lock(m);
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }

  std::mutex m;
  std::vector<std::string> calls;  // but the readings
  std::vector<std::thread::id> threads;
  int readings = 0;

private:
  void Log(std::string call)
  {
    const std::lock_guard<std::mutex> lock(m);
    calls.push_back(std::move(call));
    threads.push_back(std::this_thread::get_id());
  }
  void Note()
  {
    const std::lock_guard<std::mutex> lock(m);
    threads.push_back(std::this_thread::get_id());
  }
};

// Runs the view's loop until `done` holds; false after `ms`. A view on the
// engine's thread wakes nothing here, so the loop turns at least every 5 ms.
bool RunUntil(Loop& loop, const std::function<bool()>& done, int ms)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!loop.RunUntil(done, 5))
    if (std::chrono::steady_clock::now() > deadline)
      return false;
  return true;
}

Order Command(EngineCommand command) { return Order{ManualControls(), StartFields{"300", "3000", false}, command}; }

TEST(EngineThread, CommandsFromAnyThreadAreTakenInTheirOrderOnTheEnginesOwn)
{
  GlobalMemory memory;
  FakeWaveOut device;
  Loop view_loop;
  ThreadView view;
  const std::unique_ptr<EngineThread> engine = EngineThread::Start(memory, device, view, &view_loop);
  ASSERT_TRUE(engine);
  std::vector<int> taken;
  std::vector<std::thread::id> on;
  std::uint64_t last = 0;
  std::thread poster([&] {
    for (int i = 0; i < 200; ++i)
      last = engine->Call([&, i](Engine&) {
        taken.push_back(i);
        on.push_back(std::this_thread::get_id());
      });
  });
  const std::thread::id poster_id = poster.get_id();
  poster.join();
  ASSERT_TRUE(RunUntil(view_loop, [&] { return engine->Taken(last); }, 10000));
  std::vector<int> expected(200);
  for (int i = 0; i < 200; ++i)
    expected[static_cast<std::size_t>(i)] = i;
  EXPECT_EQ(taken, expected);
  for (const std::thread::id id : on) {
    ASSERT_NE(id, std::this_thread::get_id());
    ASSERT_NE(id, poster_id);
    ASSERT_EQ(id, on.front());
  }
}

TEST(EngineThread, AWholeRunPlaysThereAndTheViewHearsOfItOnItsOwnThreadOrTheEngines)
{
  for (const bool relayed : {true, false}) {
    SCOPED_TRACE(relayed ? "relayed to the view's loop" : "a view on the engine's thread");
    GlobalMemory memory;
    FakeWaveOut device;
    Loop view_loop;
    ThreadView view;
    std::unique_ptr<EngineThread> engine = EngineThread::Start(memory, device, view, relayed ? &view_loop : nullptr);
    ASSERT_TRUE(engine);
    std::thread::id engine_id;
    engine->Call([&engine_id](Engine&) { engine_id = std::this_thread::get_id(); });
    engine->Post(Command(command::Create{}));
    engine->Post(Command(command::Levels{0.5L, 0.5L}));
    engine->Post(Command(command::Speed{speeds::slow}));
    const std::uint64_t started = engine->Post(Command(command::StartOrStop{}));
    // The device plays each chunk as it comes: the whole 45 s sweep.
    ASSERT_TRUE(RunUntil(view_loop, [&] { return engine->Taken(started) && view.Saw("closed"); }, 20000));
    engine->Post(Command(command::Destroy{}));
    engine.reset();  // waits for the thread: what it did is all there is
    EXPECT_EQ(device.PlayedFrames(), 180u * 11025u);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"no marker", "started 300", "opened", "closed"}));
    EXPECT_GT(view.readings, 0);
    const std::thread::id expected = relayed ? std::this_thread::get_id() : engine_id;
    for (const std::thread::id id : view.threads)
      ASSERT_EQ(id, expected);
    EXPECT_NE(engine_id, std::this_thread::get_id());
  }
}

}  // namespace
