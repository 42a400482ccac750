#include "cli/play.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <memory>

#include "cli/status_line.h"
#include "devices/device_choice.h"
#include "devices/loop.h"
#ifndef _WIN32
#include "devices/no_output.h"
#endif
#include "devices/sound_module.h"
#include "devices/wake.h"
#include "devices/waveout_real.h"
#include "engine/engine_thread.h"
#include "engine/frame_clock_controls.h"
#include "engine/globalmem.h"
#include "engine/interruption.h"
#include "engine/line_view.h"
#include "engine/messages.h"
#include "synth/numtext.h"

namespace {

constexpr const char* kNoEventHandle = "cannot play: the system gave no event handle";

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

// How the play goes, as the main thread knows it: the engine's thread
// tells it through the main loop.
struct PlayState {
  bool started = false;  // the start has been taken
  bool playing = false;  // the start opened the device, and no stop has closed it
  bool refused = false;  // the settings refused to start
  bool finished = false; // the engine's thread is done with the device
  MMRESULT device_failure = 0;
  MMRESULT open_failure = 0;
  std::uint64_t underruns = 0;  // the device ran dry with sound still to come
  std::deque<Reading> readings;  // not yet heard
  std::string route_line;        // whether the sound is converted on its way, and how
};

// What the generator reports, on the engine's thread, where the controls'
// model it feeds runs on the frame clock; what the main thread shows goes
// there through its loop, and nothing here waits.
class PlayView final : public LineView {
public:
  PlayView(PlayState& state, Loop& main, Say say)
      : LineView([&main, say](const std::string& line) { main.Post([say, line] { say(line); }); }),
        state_(state),
        main_(main)
  {
  }

  // Elsewhere the play's one line for it follows (NoOutputHint), naming the cause.
  void ShowOpenFailure(MMRESULT code) override
  {
    open_failed = true;
    Update([code](PlayState& s) { s.open_failure = code; });
#ifdef _WIN32
    LineView::ShowOpenFailure(code);
#endif
  }
  void ShowDeviceStopped(MMRESULT code) override
  {
    Update([code](PlayState& s) { s.device_failure = code ? code : MMSYSERR_ERROR; });
  }
  void ShowStarted(speeds speed, std::int32_t f_min) override
  {
    LineView::ShowStarted(speed, f_min);
    if (IsStreamedSpeed(speed))
      ShowFrequencyNow(static_cast<long double>(f_min), 0);
  }
  void ShowFrequencyNow(long double f, std::int64_t from) override
  {
    Update([f, from](PlayState& s) { s.readings.push_back({f, from}); });
  }
  void ShowClosed() override
  {
    LineView::ShowClosed();
    if (on_closed)
      on_closed();
  }

  // The main thread's state, changed on its thread.
  void Update(std::function<void(PlayState&)> change)
  {
    main_.Post([&s = state_, change = std::move(change)] { change(s); });
  }

  bool open_failed = false;
  std::function<void()> on_closed;

private:
  PlayState& state_;
  Loop& main_;
};

// On the engine's thread: the generator, its device and the window's
// controls over them. The timers run on the chunks handed back, as a
// render's run on the frames it has written: a timer due as a chunk ends
// fires before the refill its return asks for.
class PlayEngine {
public:
  PlayEngine(const RenderSettings& s, RealWaveOut& device, PlayView& view, EngineThread& thread)
      : settings_(s),
        device_(device),
        view_(view),
        thread_(thread),
        controls_([&engine = thread.engine()](const Order& order) { engine.Take(order); }, thread.engine(),
                  [&view](const std::string& text) { view.Tell(text); })
  {
    view.SetControls(&controls_.Model());
    // Once the sound has ended, after the call that ended it.
    view.on_closed = [this] { thread_.Call([this](Engine& engine) { Finish(engine); }); };
  }

  void Start(Engine& engine)
  {
    engine.OnChunkPlayed([this](std::int64_t returned) { controls_.AdvanceTo(returned); });
    // The last chunk is in the device: what ran dry until now broke the
    // sound; what runs dry after it is the sweep's end.
    engine.OnAllWritten([this] { Underruns(); });
    if (settings_.frames)
      LimitRun(device_, settings_.frames);
    controls_.StartWith(settings_);
    const bool playing = engine.Playing();
    const bool refused = !playing && !view_.open_failed;
    view_.Update([playing, refused, route = RouteLine(device_.Conversion(), StreamFormat{})](PlayState& s) {
      s.started = true;
      s.playing = playing;
      s.refused = refused;
      s.route_line = route;
    });
    if (!playing)
      Finish(engine);
  }

  // A stop asked for, the length heard, or the sound ended: once.
  void Finish(Engine& engine)
  {
    if (finished_)
      return;
    finished_ = true;
    if (!engine.AllWritten())
      Underruns();
    view_.Update([](PlayState& s) { s.playing = false; });
    controls_.Model().FormDestroy();
    view_.Update([](PlayState& s) { s.finished = true; });
  }

private:
  void Underruns()
  {
    view_.Update([n = RunsDry(device_)](PlayState& s) { s.underruns = n; });
  }

  const RenderSettings& settings_;
  RealWaveOut& device_;
  PlayView& view_;
  EngineThread& thread_;
  FrameClockControls controls_;
  bool finished_ = false;
};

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
    output.say(kNoEventHandle);
    return kExitFailed;
  }
  bool stop_asked = false;
  const auto watch = main_loop.Listen(stop, [&] { stop_asked = true; });
  stop_wake.store(&stop);

  StatusLineOut status(output.status);
  PlayState state;
  PlayView view(state, main_loop, [&](const std::string& line) {
    status.End();
    output.say(line);
  });
  GlobalMemory memory;
  std::unique_ptr<EngineThread> thread = EngineThread::Start(memory, device, view);
  if (!thread) {
    output.say(kNoEventHandle);
    return kExitFailed;
  }
  PlayEngine play(settings, device, view, *thread);
  thread->Call([&play](Engine& engine) { play.Start(engine); });
  main_loop.RunUntil([&] { return state.started; }, -1);
  stop_ends_at_once.store(false);  // from here the main loop stops it
  const bool played = state.playing;
  if (output.verbose) {
    output.say(thread->PriorityLine());
    if (played)
      output.say(state.route_line);
  }

  std::string sounding = SpeedShownAs(settings.speed);
  bool stop_sent = false;
  while (!state.finished) {
    main_loop.RunUntil([&] { return (stop_asked && !stop_sent) || state.finished; }, kTickMs);
    const std::int64_t heard = state.playing ? device.PlayedFrame() : -1;
    while (!state.readings.empty() && state.readings.front().from <= heard) {
      sounding = FormatHz(state.readings.front().f);
      state.readings.pop_front();
    }
    const bool all_heard = settings.frames && heard >= static_cast<std::int64_t>(settings.frames);
    if ((stop_asked || all_heard) && !stop_sent) {
      stop_sent = true;
      thread->Call([&play](Engine& engine) { play.Finish(engine); });
    }
    if (!state.finished && state.playing)
      status.Draw(StatusLine(settings.frames ? std::min<std::int64_t>(heard, settings.frames) : heard, sounding));
  }
  thread.reset();
  // What the engine's thread told last.
  bool told = false;
  main_loop.Post([&told] { told = true; });
  main_loop.RunUntil([&told] { return told; }, -1);
  status.End();

  if (!played) {
    if (state.refused)
      return kExitBadInput;  // its message said why
#ifndef _WIN32
    output.say(NoOutputHint(state.open_failure));
#endif
    return kExitFailed;
  }
  if (const std::string line = Interruption(device, state.device_failure, state.underruns, kSampleRate);
      !line.empty()) {
    output.say(line);
    return kExitInterrupted;
  }
  return kExitDone;
}
