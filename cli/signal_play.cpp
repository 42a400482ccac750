// A measurement signal played on a sound system's output by the signal
// player (engine/signal_player.h), while this thread waits on a Loop and
// draws the status line. Ctrl+C or SIGTERM fades the sound out (--fade) and
// ends the play once that is heard. The signal is made at the output's own
// rate unless --rate says otherwise, and reaches the output exactly as made:
// an output that cannot take its rate, format or outputs is named with what
// it takes, in one line, and nothing plays.
#include "cli/signal_play.h"

#include <atomic>
#include <csignal>
#include <optional>
#include <vector>

#include "cli/status_line.h"
#include "devices/device_choice.h"
#include "devices/loop.h"
#include "devices/sound_module.h"
#include "devices/wake.h"
#include "devices/waveout_real.h"
#include "engine/messages.h"
#include "engine/signal_player.h"

namespace {

constexpr int kTickMs = 100;

std::atomic<const WakeUp*> stop_wake{nullptr};

extern "C" void AskSignalToStop(int)
{
  if (const WakeUp* w = stop_wake.load())
    w->Signal();
}

}  // namespace

int PlaySignal(const SignalCommand& command, const std::string& device_text, const PlayOutput& output)
{
  if (!SoundBackEndLoads())
    return kExitFailed;  // its one line said why
  RealWaveOut device;
  // The output it plays on, chosen or the default, for its rate.
  std::optional<OutputDevice> chosen;
  if (!device_text.empty()) {
    std::vector<std::string> given_up;
    const std::vector<OutputDevice> devices = ListOutputDevices(kListBoundMs, &given_up);
    const DeviceChoice choice = ChooseOutputDevice(devices, device_text, given_up);
    if (!choice.device) {
      output.say(choice.error);
      return kExitBadInput;
    }
    device.ChooseDevice(*choice.device);
    chosen = *choice.device;
  }
  signals::Request request = command.request;
  if (!command.rate_given)
    if (const unsigned rate = OwnRateOfOutput(chosen ? &*chosen : nullptr))
      request.rate = static_cast<int>(rate);

  Loop loop;
  WakeUp stop;
  if (!loop.Valid() || !stop.Valid()) {
    output.say("cannot play: the system gave no event handle");
    return kExitFailed;
  }
  bool stop_asked = false;
  const auto watch = loop.Listen(stop, [&] {
    stop.Clear();
    stop_asked = true;
  });
  std::optional<SignalPlayer::Opened> opened;
  std::optional<SignalPlayer::Ending> ending;
  // Declared after the loop, so that it ends (and posts nothing more) first.
  SignalPlayer player(device, SignalPlayer::Reports{
                                  [&](const SignalPlayer::Opened& o) { loop.Post([&, o] { opened = o; }); },
                                  [&](const SignalPlayer::Ending& e) { loop.Post([&, e] { ending = e; }); },
                                  nullptr});
  if (const std::string why = player.Start(request); !why.empty()) {
    output.say(why);
    return kExitBadInput;
  }
  stop_wake.store(&stop);
  const auto old_int = std::signal(SIGINT, AskSignalToStop);
  const auto old_term = std::signal(SIGTERM, AskSignalToStop);

  bool stopping = false;
  bool said_route = false;
  StatusLineOut status(output.status);
  while (!ending) {
    loop.RunUntil([&] { return ending || (stop_asked && !stopping) || (opened && !said_route); }, kTickMs);
    if (opened && !said_route) {
      said_route = true;
      if (output.verbose) {
        output.say(opened->priority);
        output.say(RouteLine(opened->conversion, opened->format));
      }
    }
    if (stop_asked && !stopping) {
      stopping = true;
      player.Stop();
    }
    if (opened && !ending) {
      const std::int64_t played = device.PlayedFrame();
      // The status line counts seconds at the classic rate.
      const std::int64_t heard = played < 0 ? played : played * 44100 / request.rate;
      status.Draw(StatusLine(heard, request.name));
    }
  }
  status.End();
  std::signal(SIGINT, old_int);
  std::signal(SIGTERM, old_term);
  stop_wake.store(nullptr);
  switch (ending->how) {
  case SignalPlayer::Ending::How::played: return kExitDone;
  case SignalPlayer::Ending::How::refused: output.say(ending->why); return kExitBadInput;
  case SignalPlayer::Ending::How::not_opened:
    output.say(!ending->why.empty() ? ending->why
                                    : "no sound output opened (" + OneLine(ErrorText(ending->code)) +
                                          "): 'quorvox --list-devices' lists the outputs Quorvox sees");
    return kExitFailed;
  case SignalPlayer::Ending::How::interrupted: output.say(ending->why); return kExitInterrupted;
  }
  return kExitDone;
}
