#include "engine/classic_render.h"

#include <cstdint>
#include <unistd.h>

#include "devices/waveout_file.h"
#include "engine/engine.h"
#include "engine/frame_clock_controls.h"
#include "engine/globalmem.h"
#include "engine/line_view.h"
#include "wavfile/remove_on_signal.h"
#include "wavfile/stream_target.h"
#include "wavfile/wavfile.h"

namespace {

// Rounds in a row in which the generator gave the device nothing to play.
constexpr int kIdleRounds = 3;

}  // namespace

RenderEnd Render(const RenderSettings& settings, const RenderOutput& output)
{
  WavFile file;
  const StreamTarget stream = settings.path == "-" ? StreamTarget{} : OpenStreamTarget(settings.path);
  const struct Close {
    const StreamTarget& s;
    ~Close()
    {
      if (s.owned)
        ::close(s.fd);
    }
  } close_stream{stream};
  if (settings.path == "-") {
    file.CreateStream(STDOUT_FILENO, settings.frames, "standard output");
  } else if (!stream.error.empty()) {
    output.say(stream.error);
    return RenderEnd::failed;
  } else if (stream.fd >= 0) {
    file.CreateStream(stream.fd, settings.frames, settings.path);
  } else if (!file.Create(settings.path)) {
    output.say(file.Error());
    return RenderEnd::failed;
  }
  RemoveOnSignal remove_on_signal(file.TemporaryPath());
  LineView view(output.say);
  GlobalMemory memory;
  FileWaveOut device(file, settings.frames);
  // The file device posts from inside its calls; the engine hands the notes
  // to the generator between two, as a sound card's would come.
  Engine engine(memory, device, view);
  FrameClockControls controls([&](const Order& order) { engine.Take(order); }, engine,
                              [&](const std::string& text) { view.Tell(text); });
  view.SetControls(&controls.Model());
  struct Release {
    ControlsModel& c;
    ~Release() { c.FormDestroy(); }
  } release{controls.Model()};

  controls.StartWith(settings);
  if (device.Opens() == 0)
    return RenderEnd::refused;  // the generator refused to start, and its message said why

  // One buffer at a time, with the device's notifications handled between
  // two, as they would be between two buffers of a sound card. A timer due
  // when a buffer ends fires before the refill that buffer's return asks for.
  int idle = 0;
  for (;;) {
    engine.Deliver();
    if (device.Failed() || !device.IsOpen() || device.AtLimit())
      break;
    const std::int64_t due = controls.UntilNextDue();
    const std::size_t played = device.Play(due < 0 ? SIZE_MAX : static_cast<std::size_t>(due));
    if (device.Failed()) {
      view.SetMuted(true);  // the file's error says it better than the window would
      break;
    }
    controls.AdvanceTo(static_cast<std::int64_t>(device.PlayedFrames()));
    if (output.going && !output.going(device.PlayedFrames(), settings.frames))
      return RenderEnd::stopped;  // the file's destructor leaves the name as it was
    idle = played ? 0 : idle + 1;
    if (idle > kIdleRounds) {
      output.say("the generator stopped giving the device sound after " + std::to_string(device.PlayedFrames()) +
                 " frames; no file was written");
      return RenderEnd::failed;
    }
  }
  // The generator hears of a failed device first and stops as it would;
  // then closing the window stops whatever still plays.
  engine.Deliver();
  controls.Model().FormCloseQuery();
  engine.Deliver();
  if (!file.Commit()) {
    output.say(file.Error());
    return RenderEnd::failed;
  }
  return RenderEnd::written;
}
