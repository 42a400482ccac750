#include "cli/play.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <future>
#include <thread>

#include "cli/status_line.h"
#include "devices/device_choice.h"
#include "devices/loop.h"
#ifndef _WIN32
#include "devices/no_output.h"
#endif
#include "devices/sound_module.h"
#include "devices/wake.h"
#include "devices/waveout_real.h"
#include "devices/waveout_ring.h"
#include "engine/command_line_controls.h"
#include "engine/command_line_view.h"
#include "engine/engine.h"
#include "engine/globalmem.h"
#include "engine/interruption.h"
#include "engine/messages.h"
#include "devices/realtime.h"
#include "synth/numtext.h"

namespace {

#ifdef _WIN32
// The system's wave output does not stop at a frame.
void LimitRun(WinMMWaveOut&, std::uint64_t) {}
#else
void LimitRun(StreamWaveOut& device, std::uint64_t frames) { device.SetFrameLimit(static_cast<std::int64_t>(frames)); }
#endif

// How often the status line is drawn, and the stop asked for looked at.
constexpr int kTickMs = 100;

// SIGINT and SIGTERM only signal this; the main thread does the stopping.
// Until the sound plays (a listing, an open that waits for a server) there
// is nothing to stop or say: the program ends at once.
std::atomic<const WakeUp*> stop_wake{nullptr};
std::atomic<bool> stop_ends_at_once{false};

extern "C" void AskToStop(int)
{
  if (stop_ends_at_once.load())
    std::_Exit(kExitDone);
  if (const WakeUp* w = stop_wake.load())
    w->Signal();
}

struct Reading {
  long double f = 0.0L;
  std::int64_t from = 0;  // the run's frame from which it is heard
};

// Shared by the main thread and the sample thread.
struct PlaySession {
  PlaySession(const RenderSettings& s, RealWaveOut& d, Loop& main, std::function<void(const std::string&)> tell)
      : settings(s), device(d), main_loop(main), say(std::move(tell))
  {
  }

  const RenderSettings& settings;
  // Made and destroyed on the main thread, which reads its played position;
  // used on the sample thread.
  RealWaveOut& device;
  Loop& main_loop;
  std::function<void(const std::string&)> say;

  std::promise<Loop*> ready;  // the sample thread's loop once it plays, else null
  std::atomic<bool> playing{false};
  std::atomic<bool> finished{false};
  // Four readings a second; a main thread held up for minutes loses the oldest.
  SpscRing<Reading> readings{1024};
  std::atomic<MMRESULT> device_failure{0};
  std::atomic<MMRESULT> open_failure{0};
  std::atomic<std::uint64_t> underruns{0};  // the device ran dry with sound still to come
  bool refused = false;                     // the settings refused to start
  std::string priority_line;
  std::string route_line;  // whether the sound is converted on its way, and how
};

// What the generator reports, taken on the sample thread: readings go to
// the main thread through a lock-free queue, and nothing here waits.
class PlayView final : public CommandLineView {
public:
  PlayView(PlaySession& p) : CommandLineView(p.say), p_(p) {}

  // Elsewhere the play's one line for it follows (NoOutputHint), naming the cause.
  void ShowOpenFailure(MMRESULT code) override
  {
    open_failed = true;
    p_.open_failure.store(code);
#ifdef _WIN32
    CommandLineView::ShowOpenFailure(code);
#endif
  }
  void ShowDeviceStopped(MMRESULT code) override { p_.device_failure.store(code ? code : MMSYSERR_ERROR); }
  void ShowStarted(speeds speed, std::int32_t f_min) override
  {
    CommandLineView::ShowStarted(speed, f_min);
    if (IsStreamedSpeed(speed))
      p_.readings.Push({static_cast<long double>(f_min), 0});
  }
  void ShowFrequencyNow(long double f, std::int64_t from) override { p_.readings.Push({f, from}); }
  void ShowClosed() override
  {
    CommandLineView::ShowClosed();
    closed = true;
  }

  bool open_failed = false;
  bool closed = false;

private:
  PlaySession& p_;
};

// The sample thread: the generator, its device and the window's controls
// over them, all on one loop.
void RunSamples(PlaySession& p)
{
  p.priority_line = PromoteThisThread().line;
  Loop loop;
  RealWaveOut& device = p.device;
  GlobalMemory memory;
  PlayView view(p);
  Engine engine(memory, device, view, loop);
  CommandLineControls controls([&](const Order& order) { engine.Take(order); }, engine,
                              [&](const std::string& text) { view.Tell(text); });
  view.SetControls(&controls.Model());

  // The timers run on the chunks handed back, as a render's run on the
  // frames it has written: a timer due as a chunk ends fires before the
  // refill its return asks for.
  engine.OnChunkPlayed([&](std::int64_t returned) { controls.AdvanceTo(returned); });
  // The last chunk is in the device: what ran dry until now broke the
  // sound; what runs dry after it is the sweep's end.
  engine.OnAllWritten([&] { p.underruns.store(RunsDry(device)); });

  if (p.settings.frames)
    LimitRun(device, p.settings.frames);
  controls.StartWith(p.settings);
  p.route_line = RouteLine(device.Conversion(), StreamFormat{});
  if (!engine.Playing()) {
    p.refused = !view.open_failed;
    p.ready.set_value(nullptr);
  } else {
    p.playing.store(true);
    p.ready.set_value(&loop);
    loop.RunUntil([&] { return view.closed || p.finished.load(); }, -1);
  }
  if (!engine.AllWritten())
    p.underruns.store(RunsDry(device));
  p.playing.store(false);
  controls.Model().FormDestroy();
  engine.LeaveThread();
  p.finished.store(true);
  p.main_loop.Post([] {});
}


}  // namespace

std::string RouteLine(const std::string& conversion, const StreamFormat& format)
{
  return conversion.empty() ? "the sound reaches the output as it is: " + Describe(format)
                            : "the sound is converted on its way to the output: " + conversion;
}

std::string StatusLine(std::int64_t frames_heard, const std::string& sounding)
{
  char seconds[64];
  std::snprintf(seconds, sizeof seconds, "playing %.1f s", static_cast<double>(std::max<std::int64_t>(frames_heard, 0)) / kSampleRate);
  return sounding.empty() ? std::string(seconds) : std::string(seconds) + ", " + sounding;
}

int Play(const RenderSettings& settings, const std::string& device_text, const PlayOutput& output)
{
  stop_ends_at_once.store(true);
  const auto old_int = std::signal(SIGINT, AskToStop);
  const auto old_term = std::signal(SIGTERM, AskToStop);
  const struct Restore {
    decltype(old_int) int_handler, term_handler;
    ~Restore()
    {
      std::signal(SIGINT, int_handler);
      std::signal(SIGTERM, term_handler);
      stop_ends_at_once.store(false);
      stop_wake.store(nullptr);
    }
  } restore{old_int, old_term};
  if (!SoundBackEndLoads())
    return kExitFailed;  // its one line said why
  RealWaveOut device;
  if (!device_text.empty()) {
    std::vector<std::string> given_up;
    const std::vector<OutputDevice> devices = ListOutputDevices(kListBoundMs, &given_up);
    const DeviceChoice choice = ChooseOutputDevice(devices, device_text, given_up);
    if (!choice.device) {
      output.say(choice.error);
      return kExitBadInput;
    }
    device.ChooseDevice(*choice.device);
  }

  Loop main_loop;
  WakeUp stop;
  if (!main_loop.Valid() || !stop.Valid()) {
    output.say("cannot play: the system gave no event handle");
    return kExitFailed;
  }
  bool stop_asked = false;
  const auto watch = main_loop.Listen(stop, [&] { stop_asked = true; });
  stop_wake.store(&stop);

  StatusLineOut status(output.status);
  PlaySession p(settings, device, main_loop, [&](const std::string& line) {
    status.End();
    output.say(line);
  });
  std::future<Loop*> ready = p.ready.get_future();
  std::thread samples(RunSamples, std::ref(p));
  Loop* sample_loop = ready.get();
  stop_ends_at_once.store(false);  // from here the main loop stops it
  if (output.verbose) {
    output.say(p.priority_line);
    if (sample_loop)
      output.say(p.route_line);
  }

  std::string sounding = SpeedShownAs(settings.speed);
  bool stop_sent = false;
  while (sample_loop && !p.finished.load()) {
    main_loop.RunUntil([&] { return stop_asked || p.finished.load(); }, kTickMs);
    const std::int64_t heard = p.playing.load() ? device.PlayedFrame() : -1;
    while (Reading* r = p.readings.Front()) {
      if (r->from > heard)
        break;
      sounding = FormatHz(r->f);
      p.readings.Pop();
    }
    const bool all_heard = settings.frames && heard >= static_cast<std::int64_t>(settings.frames);
    if ((stop_asked || all_heard) && !stop_sent) {
      stop_sent = true;
      sample_loop->Post([&p] { p.finished.store(true); });
    }
    if (!p.finished.load())
      status.Draw(StatusLine(settings.frames ? std::min<std::int64_t>(heard, settings.frames) : heard, sounding));
  }
  samples.join();
  status.End();

  if (!sample_loop) {
    if (p.refused)
      return kExitBadInput;  // its message said why
#ifndef _WIN32
    output.say(NoOutputHint(p.open_failure.load()));
#endif
    return kExitFailed;
  }
  if (const std::string line = Interruption(device, p.device_failure.load(), p.underruns.load(), kSampleRate);
      !line.empty()) {
    output.say(line);
    return kExitInterrupted;
  }
  return kExitDone;
}
