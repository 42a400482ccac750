/*
 * Turns a command line that names a measurement signal into a Command, or into a refusal that
 * carries one line of error text. The arguments are split first, then the choice between playing
 * and rendering is settled, since reading the signal's settings depends on it. A play returns
 * early with its device; what follows that return concerns renders alone. Nothing is played or
 * written here, and the help text for these options stands at the end.
 */
#include "cli/signal_options.h"

#include <algorithm>

#include "engine/arguments.h"
#include "engine/signal_command.h"
#include "engine/signal_settings.h"

bool NamesASignal(const std::vector<std::string>& args)
{
  // Matches the bare option or its "=" form from the first character: "--signal=pink" counts,
  // "--signals" does not.
  return std::any_of(args.begin(), args.end(),
                     [](const std::string& a) { return a == "--signal" || a.rfind("--signal=", 0) == 0; });
}

Command ReadSignalCommandLine(const std::vector<std::string>& args)
{
  Command command;
  ArgumentsRead r;
  // Returns a copy of the command as filled so far, so a refusal can still carry a signal; the
  // action tells the two apart.
  const auto refuse = [&](std::string error) {
    command.action = Action::refuse;
    command.error = std::move(error);
    return command;
  };
  if (!SplitSignalArguments(args, r))
    return refuse(r.error);
  const bool play = r.Has("play");
  // Equal means both or neither was given, and play tells which: true for both, false for neither.
  if (r.Has("render") == play)
    return refuse(play ? "--render writes a file and --play plays on a device: give one of them"
                       : "--signal " + Printable(r.Value("signal")) + " needs --render FILE or --play");
  command.signal = std::make_shared<SignalCommand>();
  SignalCommand& s = *command.signal;
  if (!ReadSignalRequest(r, s.request, play))
    return refuse(r.error);
  s.quiet = r.Has("quiet");
  // PlaySignal puts the output's own rate in the request's place unless this is set.
  s.rate_given = r.Has("rate");
  command.verbose = r.Has("verbose");
  if (play) {
    // An empty device text means the default output to PlaySignal, so an empty value given
    // outright is refused rather than taken for that.
    if (r.Has("device") && r.Value("device").empty())
      return refuse("--device needs a value: " + SignalOptionTakes("device"));
    command.device = r.Has("device") ? r.Value("device") : std::string();
    command.action = Action::play_signal;
    return command;
  }
  if (r.Has("device"))
    return refuse("--device chooses a play's output; a render writes its file and needs none");
  if (command.verbose)
    return refuse("--verbose shows the sound libraries' notes; a render uses none");
  s.path = r.Value("render");
  if (s.path.empty())
    return refuse("--render needs a value: " + SignalOptionTakes("render"));
  if (r.Has("inverse")) {
    s.inverse = r.Value("inverse");
    if (s.inverse.empty() || s.inverse == s.path)
      return refuse("--inverse takes " + SignalOptionTakes("inverse") + ", another than the render's");
  }
  command.action = Action::render_signal;
  return command;
}

std::string SignalHelpText()
{
  // The literal starts with a line break, which puts a blank line before the text. The defaults in
  // parentheses are typed by hand, so a changed default must be changed here too.
  return R"(
The measurement signals, rendered or played with --signal NAME:
  quorvox --signal NAME --render FILE.wav|FILE.flac [signal settings]
  quorvox --signal NAME --play [--device DEVICE] [signal settings]
  tones       sine, square, triangle, sawtooth (band-limited) --freq HZ
              (1000), square --duty PERCENT (50)
  noise       white, gaussian, pink, brown, blue, violet, st2095 --seed N;
              periodic-pink, periodic-white --period N (65536), --seed N
  sweeps      exp-sweep (synchronised), lin-sweep --from HZ (20) --to HZ
              (20000) --seconds T (10); a render's --inverse FILE.wav
              writes the inverse filter beside it
  two-tones   smpte, din, ccif; two-tone --freq A,B --ratio R (1);
              multitone --freq LIST (the third-octave centres)
  bursts      burst --freq HZ (1000) --cycles N (10) --off M (10);
              cea2010 --freq HZ (63); jtest; dtmf --digits D --tone MS
              (100) --pause MS (100); polarity --freq HZ (500)
Signal settings:
  --dbfs L        level (-20): RMS as a sine's (0 dBFS is a full-scale
                  sine's RMS); the peak for two-tones, multitones, bursts
  --fade MS       raised-cosine fade in and out, 0 for none (5)
  --seconds S     length; a render of an endless signal needs it
  --rate HZ       44100 48000 88200 96000 176400 192000 (44100)
  --format F      s16, s24 or f32 (s16); --dither none|tpdf (tpdf)
  --outputs N     1 to 8 outputs, FL FR FC LFE BL BR SL SR in order (2)
  --on LIST       the outputs that carry the signal, such as FL,LFE (all)
  --quiet         no status line (a play)
A play is made at the output's own rate unless --rate says otherwise, and
reaches it as it is made: an output that cannot take it plays nothing.
)";
}
