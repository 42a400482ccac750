/*
 * Turns the program's arguments into a Command that says what to do and with which settings, and
 * builds the text of --help. ReadCommandLine settles help, version and measurement signals first,
 * then has Reader split the rest against kOptions and picks device listing, play, render or the
 * window. A play and a render share ReadRender, which reads each value, then checks the values
 * against each other. A failed step returns false with its message in Reader's error, and
 * ReadCommandLine hands that on as Action::refuse. The order of the steps matters, since later
 * checks rely on values read or combinations refused before them.
 */
#include "cli/cli.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <string_view>

#include "engine/arguments.h"
#include "cli/signal_options.h"
#include "engine/signal_settings.h"
#include "synth/long_double_chars.h"

namespace {

// A group's items by their names in the settings, in the window's order.
template <typename Item, std::size_t N>
std::string Alternatives(const Item (&items)[N])
{
  std::string s;
  for (std::size_t i = 0; i < N; ++i) {
    // The separator goes in front of each item but the first, so three settings a, b and c read
    // "a, b or c", and a single one stands alone.
    if (i > 0)
      s += i + 1 == N ? " or " : ", ";
    s += items[i].setting;
  }
  return s;
}

// The result is the item's position in its table. ReadRender compares it with constants such as
// kSpeedSlow and indexes kSpeedItems with it, so reordering a table changes what a setting means.
// The match is exact: no abbreviations, no other case.
template <typename Item, std::size_t N>
std::optional<int> Pick(const Item (&items)[N], std::string_view value)
{
  for (std::size_t i = 0; i < N; ++i)
    if (value == items[i].setting)
      return static_cast<int>(i);
  return std::nullopt;
}

// Reads a decimal within lo and hi, both included, or gives nothing. The whole text must be the
// number.
std::optional<int> WholeNumber(std::string_view text, int lo, int hi)
{
  int v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The test for '-' catches "-0", which would otherwise read as 0 and pass where lo is 0. A
  // leading '+' fails in from_chars itself, "12x" fails because the reading ends before the x, and
  // a number too big for int fails through ec. The empty test must come before front().
  if (text.empty() || text.front() == '-' || ec != std::errc() || end != text.data() + text.size() || v < lo ||
      v > hi)
    return std::nullopt;
  return v;
}

// Each option: its name, whether a value follows, and what it takes.
struct Option {
  const char* name;
  // Also used by AsksForHelp, to tell an option's value from an argument of its own.
  bool has_value;
  // Wider than its name: a play takes these too. They are refused only when neither --render nor
  // --play is given.
  bool render_only;
};

// The one list of accepted names outside measurement signals. A new option that takes a value also
// needs its words in Reader::Takes, or a bad value is answered with "takes nothing".
constexpr Option kOptions[] = {
    {"help", false, false},         {"list-devices", false, false}, {"device", true, false},
    {"verbose", false, false},       {"signals", false, false},
    {"render", true, false},        {"play", false, false},         {"range", true, true},          {"f1", true, true},
    {"f2", true, true},             {"mode", true, true},           {"speed", true, true},
    {"markers", false, true},       {"left-level", true, true},     {"right-level", true, true},
    {"level", true, true},          {"db-steps", true, true},       {"left-off", false, true},
    {"right-off", false, true},     {"channels", true, true},       {"manual-left", true, true},
    {"manual-right", true, true},   {"unlock", false, true},        {"chirp", true, true},
    {"seconds", true, true},        {"seed", true, true},           {"quiet", false, true},
    {"version", false, false},
};

// Takes the name without its leading dashes. The pointer leads into the constant table, so it
// stays valid; null means there is no such option.
const Option* FindOption(std::string_view name)
{
  for (const Option& o : kOptions)
    if (name == o.name)
      return &o;
  return nullptr;
}

std::string Quoted(std::string_view s) { return QuotedArgument(s); }

// The arguments of one command line, with typed readers on top of the plain split. The readers
// return true for an option that is absent, so callers can chain them and stop at the first bad
// value.
class Reader : public ArgumentsRead {
public:
  // Fills `given` from the arguments; false with `error` set on a bad one.
  bool Split(const std::vector<std::string>& args)
  {
    return SplitArguments(
        args,
        [](std::string_view name) -> std::optional<bool> {
          // Three answers for the splitter: true or false for whether a known option takes a
          // value, nothing for an unknown name.
          const Option* option = FindOption(name);
          return option ? std::optional<bool>(option->has_value) : std::nullopt;
        },
        [](std::string_view name) {
          // ReadCommandLine sends lines that name a signal elsewhere before it splits, so a
          // signal's option met here has no signal to belong to, and the message says so.
          return IsSignalOption(name)
                     ? "--" + std::string(name) + " is a setting of a measurement signal: it needs --signal NAME"
                     : "unknown option --" + std::string(name) + "; quorvox --help lists the options";
        },
        Takes, given, error);
  }

  // The words complete both "--NAME takes ..." and "needs a value: ...", so each is a phrase
  // without a full stop. The limits in them are typed by hand and must change together with the
  // ones ReadRender passes to ReadWhole.
  static std::string Takes(std::string_view name)
  {
    if (name == "render")
      return "the name of the WAV file to write";
    if (name == "device")
#ifdef _WIN32
      return "an output device's index, name or part of one, optionally after its sound system, as in "
             "winmm:Speakers (quorvox --list-devices lists them)";
#else
      return "an output device's index, name or part of one, optionally after its sound system, as in "
             "jack:system (quorvox --list-devices lists them)";
#endif
    if (name == "range")
      return Alternatives(kRangeItems);
    if (name == "f1" || name == "f2")
      return "a frequency in hertz, as typed into the window's edit";
    if (name == "mode")
      return Alternatives(kModeItems);
    if (name == "speed")
      return Alternatives(kSpeedItems);
    if (name == "channels")
      return Alternatives(kChannelItems);
    if (name == "left-level" || name == "right-level" || name == "level")
      return "a whole number of steps from 0 to 26";
    if (name == "db-steps")
      return "a whole number of steps per 20 dB from 1 to 30";
    if (name == "manual-left" || name == "manual-right")
      return "a whole trackbar position from 1 to 180";
    if (name == "chirp")
      return "a rate in hertz per second, such as 0.5 or -2";
    // The lower end is the shortest length that rounds to a frame: 0.0000114 x 44100 is 0.503,
    // which gives 1. At the upper end, 24347 s of 16-bit stereo are 4294810800 bytes, just under
    // 2^32, and one second more would pass it.
    if (name == "seconds")
      return "a length in seconds from 0.0000114 (one frame) to 24347";
    // The upper end is 2^64 - 1, the largest value the 64-bit seed holds.
    if (name == "seed")
      return "a whole number from 0 to 18446744073709551615";
    return "nothing";
  }

  // For an option that was given, since its message quotes the value: --level 27 is told the range
  // 0 to 26 and that it got 27.
  bool Bad(const char* name)
  {
    return Refuse(std::string("--") + name + " takes " + Takes(name) + ", not " + Quoted(Value(name)));
  }

  // Leaves `out` alone when the option is absent or its value is unknown, so the default already
  // in the settings stands.
  template <typename Item, std::size_t N>
  bool ReadChoice(const char* name, const Item (&items)[N], int& out)
  {
    if (!Has(name))
      return true;
    const std::optional<int> v = Pick(items, Value(name));
    if (!v)
      return Bad(name);
    out = *v;
    return true;
  }

  bool ReadWhole(const char* name, int lo, int hi, std::optional<int>& out)
  {
    if (!Has(name))
      return true;
    // A bad value empties `out` before the refusal, so a caller must not use the settings after a
    // false.
    out = WholeNumber(Value(name), lo, hi);
    return out ? true : Bad(name);
  }

};

// A render's settings, or a play's (`play`: no file, and no length needed).
bool ReadRender(Reader& r, RenderSettings& s, bool play)
{
  if (!play) {
    s.path = r.Value("render");
    if (s.path.empty())
      return r.Refuse("--render needs a value: " + Reader::Takes("render"));
  }
  // The chain stops at the first failure, so with several bad values the one reported follows this
  // order, not the order on the command line.
  if (!r.ReadChoice("channels", kChannelItems, s.channels) || !r.ReadChoice("range", kRangeItems, s.range) ||
      !r.ReadChoice("mode", kModeItems, s.mode) || !r.ReadChoice("speed", kSpeedItems, s.speed))
    return false;
  // The two frequencies are handed on as the text that was typed; no number is made of them here.
  if (r.Has("f1"))
    s.f1 = r.Value("f1");
  if (r.Has("f2"))
    s.f2 = r.Value("f2");
  s.markers = r.Has("markers");
  s.left_off = r.Has("left-off");
  s.right_off = r.Has("right-off");
  s.unlock = r.Has("unlock");
  s.quiet = r.Has("quiet");

  // Kept apart from the settings, which have no common level: it is merged into the left and right
  // ones further down, once all three are read.
  std::optional<int> level;
  if (!r.ReadWhole("db-steps", 1, 30, s.db_steps) || !r.ReadWhole("level", 0, 26, level) ||
      !r.ReadWhole("left-level", 0, 26, s.left_level) || !r.ReadWhole("right-level", 0, 26, s.right_level) ||
      !r.ReadWhole("manual-left", 1, 180, s.manual_left) || !r.ReadWhole("manual-right", 1, 180, s.manual_right))
    return false;

  if (r.Has("chirp")) {
    // As the chirp rate's edit reads it: a finite decimal, a '+' allowed.
    std::string_view t = r.Value("chirp");
    // One '+' is dropped and a second is refused below, so "+2" reads as 2 while "++2" is an
    // error.
    if (!t.empty() && t.front() == '+')
      t.remove_prefix(1);
    long double v = 0;
    const auto [end, ec] = LongDoubleFromChars(t.data(), t.data() + t.size(), v);
    // The finite test is separate from the parse because a text such as "inf" can be a valid
    // floating-point number and still be no rate.
    if (t.empty() || t.front() == '+' || ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v))
      return r.Bad("chirp");
    s.chirp = v;
  }
  if (r.Has("seed")) {
    const std::string& t = r.Value("seed");
    std::uint64_t v = 0;
    // An unsigned from_chars accepts no sign, so "-1" is refused instead of wrapping round to the
    // largest seed, and 2^64 is refused as out of range.
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size())
      return r.Bad("seed");
    s.seed = v;
  }

  // Controls the chosen speed leaves disabled cannot be set in the window.
  const auto needs_speed = [&](const char* option, int speed, const char* speed_name) {
    // Compares with the speed already read, or its default when none was given: --markers alone is
    // refused, because the speed is then fast-smooth.
    if (!r.Has(option) || s.speed == speed)
      return true;
    return r.Refuse(std::string("--") + option + " applies only to --speed " + speed_name +
                    ", whose controls it sets");
  };
  if (!needs_speed("markers", kSpeedSlow, "slow") || !needs_speed("unlock", kSpeedManual, "manual") ||
      !needs_speed("manual-left", kSpeedManual, "manual") || !needs_speed("manual-right", kSpeedManual, "manual"))
    return false;

  // --level sets both; the window moves the two levels together unless the
  // channels are independent, and the two frequencies while they are locked.
  for (auto [side, value] : {std::pair{"left-level", &s.left_level}, std::pair{"right-level", &s.right_level}}) {
    // `value` points at an optional, so *value asks whether that side was given and **value is its
    // number. --level 12 with --left-level 12 passes; with --left-level 10 it is refused.
    if (level && *value && **value != *level)
      return r.Refuse("--level " + std::to_string(*level) + " and --" + side + " " + std::to_string(**value) +
                      " disagree: --level sets both levels");
    if (level)
      *value = level;
  }
  // Runs after the levels are merged, so it judges the pair that will really be used. An empty
  // string means the settings are accepted.
  if (std::string why = SettingsRefusal(s); !why.empty())
    return r.Refuse(std::move(why));

  if (r.Has("seconds")) {
    const std::string& t = r.Value("seconds");
    double v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // Computed before the parse is judged: "5x" gives the frames of 5 here, but the reading ended
    // before the x, so the next test still refuses it.
    const std::optional<std::uint64_t> frames = RenderFrames(v);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !frames)
      return r.Bad("seconds");
    // Exactly the sweep's own length is allowed; only a longer one is refused.
    if (s.speed == kSpeedSlow && v > kSlowSweepSeconds)
      return r.Refuse("--seconds " + t + " is longer than a slow sweep, which ends by itself after 45 s");
    s.frames = *frames;
  } else if (s.speed == kSpeedSlow) {
    // Without --seconds a slow sweep gets its full length, for a file and a play alike.
    s.frames = kSlowSweepFrames;
  } else if (!play) {
    // Only a file must have an end. A play at these speeds passes by with s.frames as it was.
    return r.Refuse(std::string("--seconds S is needed: ") + (r.Has("speed") ? "" : "the default ") + "--speed " +
                    kSpeedItems[s.speed].setting + " plays until stopped, and only --speed slow ends by itself");
  }
  return true;
}

// Help wins over anything else on the line, but not where it is the value of
// an option: --f1 -h types "-h" into F1.
bool AsksForHelp(const std::vector<std::string>& args)
{
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h")
      return true;
    // Only the form "--name" can have its value in the next argument; "--name=value" carries it
    // along, so nothing after it may be skipped.
    const Option* option = arg.substr(0, 2) == "--" && arg.find('=') == std::string_view::npos
                               ? FindOption(arg.substr(2))
                               : nullptr;
    // An argument that starts with "--" is not skipped as a value, so --f1 --help still asks for
    // help, while --f1 -h does not.
    if (option && option->has_value && i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0)
      ++i;
  }
  return false;
}

}  // namespace

// Doesn't throw or print on a bad line: the caller must look at the action first, since a refused
// Command may hold settings that were read before the error.
Command ReadCommandLine(const std::vector<std::string>& args)
{
  Command command;
  if (AsksForHelp(args)) {
    command.action = Action::help;
    return command;
  }
  if (std::find(args.begin(), args.end(), "--version") != args.end()) {
    command.action = Action::version;
    return command;
  }
  // Such a line has its own reader and its own options, so it must leave before kOptions would
  // call them unknown.
  if (NamesASignal(args))
    return ReadSignalCommandLine(args);
  Reader r;
  const bool split = r.Split(args);
  const auto refuse = [&](std::string error) {
    command.action = Action::refuse;
    command.error = std::move(error);
    return command;
  };
  if (!split)
    return refuse(r.error);

  command.verbose = r.Has("verbose");
  if (r.Has("list-devices")) {
    // Counts the options given: --list-devices alone is 1, with --verbose 2, so anything further
    // goes over the limit.
    if (r.given.size() > (command.verbose ? 2u : 1u))
      return refuse("--list-devices takes no other options but --verbose");
    command.action = Action::list_devices;
    return command;
  }
  if (r.Has("render") && r.Has("play"))
    return refuse("--render writes a file and --play plays on a device: give one of them");
  if (r.Has("signals") && (r.Has("render") || r.Has("play")))
    return refuse("--signals opens the window's Signals panel; a render or a play of a signal takes --signal NAME");
  // A render or a play together with --signals was refused just above, so this can be true only
  // for the window.
  command.signals_panel = r.Has("signals");
  if (r.Has("play")) {
    if (!ReadRender(r, command.render, true))
      return refuse(r.error);
    // An empty device stands for the default output, which is why an empty value given by hand is
    // refused next instead of quietly playing there.
    command.device = r.Has("device") ? r.Value("device") : std::string();
    if (r.Has("device") && command.device.empty())
      return refuse("--device needs a value: " + Reader::Takes("device"));
    command.action = Action::play;
    return command;
  }
  if (r.Has("render")) {
    if (r.Has("device"))
      return refuse("--device chooses the window's sound device; a render plays into its file and needs none");
    if (command.verbose)
      return refuse("--verbose shows the sound libraries' notes; a render uses none");
    if (!ReadRender(r, command.render, false))
      return refuse(r.error);
    command.action = Action::render;
    return command;
  }
  // FindOption is used without a null test because the split accepts only names it finds. What
  // gets this far opens the window, where these settings are made by its controls.
  for (const auto& [name, value] : r.given)
    if (FindOption(name)->render_only)
      return refuse("--" + name + " is a setting of a render or a play: it needs --render FILE.wav or --play");
  if (r.Has("device")) {
    command.device = r.Value("device");
    if (command.device.empty())
      return refuse("--device needs a value: " + Reader::Takes("device"));
  }
  // The action is left as Command starts out, which stands for opening the window.
  return command;
}

namespace {

// The help's words for what differs by platform: Windows has one sound
// system, a console, Ctrl+C alone, files with attributes rather than
// permissions and links, and its window needs no display server.
#ifdef _WIN32
constexpr const char* kHelpDevice = R"(its sound system (winmm), as in
                                winmm:Speakers or winmm:0)";
// In these raw strings the line breaks and leading blanks are printed as they stand. Continuation
// lines carry the indent of the help's right column; the first line has none, as HelpText puts it
// after text already on that line.
constexpr const char* kHelpListing = R"(list the wave outputs Windows has (index,
                                system, name, the default marked))";
constexpr const char* kHelpVerbose = R"(with either of the three above or --play:
                                say whether the thread that makes the sound
                                runs at realtime priority)";
constexpr const char* kHelpTerminal = "console";
constexpr const char* kHelpPlayEnd = R"(or until Ctrl+C, which stops the sound at
                                once and exits 0; on a console one line shows
                                the time heard and the frequency sounding
                                (--quiet hides it))";
constexpr const char* kHelpStopped = "Ctrl+C";
constexpr const char* kHelpReplaces = R"(it replaces the old one whole, with its attributes and security; a
read-only file is refused.)";
constexpr const char* kHelpNotOpened = "no output device was found or opened";
#else
// Both branches must define the same names, as HelpText uses each of them on either platform.
constexpr const char* kHelpDevice = R"(its sound system (pulse, jack, alsa), as in
                                jack:system or alsa:default)";
constexpr const char* kHelpListing = R"(list the output devices of every sound system
                                (index, system, name, the default marked))";
constexpr const char* kHelpVerbose = R"(with either of the three above or --play:
                                let the sound libraries' notes through to the
                                terminal; the window and a play also say
                                whether the thread that makes the sound runs
                                at realtime priority)";
constexpr const char* kHelpTerminal = "terminal";
constexpr const char* kHelpPlayEnd = R"(or until Ctrl+C or SIGTERM, which stop the
                                sound at once and exit 0; on a terminal one
                                line shows the time heard and the frequency
                                sounding (--quiet hides it))";
constexpr const char* kHelpStopped = "Ctrl+C or SIGTERM";
constexpr const char* kHelpReplaces = R"(it replaces the old one whole (a symbolic link's target), with its
permissions.)";
// Fits into the middle of the exit status sentence, between "closed), " and "; 2 a bad command
// line", so it starts in lower case and has no full stop.
constexpr const char* kHelpNotOpened = R"(no display answers, no output device was found or opened, or the
sound module cannot be loaded)";
#endif

}  // namespace

std::string HelpText()
{
  // The first piece is made a std::string because two plain literals cannot be joined with +.
  // Choices, defaults and limits are typed out here, unlike the choices in Reader::Takes, which
  // come from the tables, so a change to a table or a limit must be repeated in this text.
  return std::string(R"(Usage:
  quorvox                       open the window on the default sound device
  quorvox --device DEVICE       open the window on that output device: its
                                index, name or part of one, optionally after
                                )") + kHelpDevice + R"(
  quorvox --signals             open the window with its Signals panel
  quorvox --list-devices        )" + kHelpListing + R"(
  --verbose                     )" + kHelpVerbose + R"(
  quorvox --render FILE.wav [settings]
                                write what the window would play for those
                                settings to a 16-bit stereo 44100 Hz WAV file
                                (- for standard output, not a )" + kHelpTerminal + R"(),
                                without a display or a sound device
  quorvox --play [settings]     play what the window would play for those
                                settings on the default output, or on the one
                                --device names, with no window and no display:
                                for --seconds S (a slow sweep ends by itself),
                                )" + kHelpPlayEnd + R"(
  quorvox --help                show this text
  quorvox --version             show the version

Settings of a render or a play, as the window's controls take them
(defaults: those the window starts with):
  --channels in-phase|reverse|independent
                                relation of the right channel (in-phase)
  --range wide|hf|speech|lf     frequency range, fills F1 and F2 (speech)
  --f1 TEXT, --f2 TEXT          typed into the F1 and F2 edits
  --mode log|linear             sweep law (log)
  --speed fast-smooth|fast-stepped|slow|manual|white|pink|no-sweep
                                sweep speed (fast-smooth)
  --markers                     half-octave markers (slow only)
  --db-steps N                  level steps per 20 dB, 1..30 (20)
  --left-level N, --right-level N
                                attenuation in steps, 0..26 (12)
  --level N                     both levels
  --left-off, --right-off       switch a channel off
  --unlock                      unlock the manual frequencies (manual only)
  --manual-left P, --manual-right P
                                manual trackbar positions, 1..180,
                                180 at F1, 1 at F2 (manual only)
  --chirp RATE                  switch the chirp on, RATE Hz per second
  --seconds S                   length, 0.0000114 (one frame) to 24347;
                                a render at every speed but slow needs it,
                                and it may cut a slow sweep short
  --seed N                      fixes the white noise (else it varies)
  --quiet                       no progress bar, no status line

Settings take effect in this order whatever their order here: channels, range,
F1/F2, mode, speed, markers, dB steps, levels, channel switches, lock, manual
positions, chirp. Levels that differ need --channels independent; manual
positions that differ need --unlock. A slow sweep ends by itself after 45 s;
otherwise the file holds exactly round(S x 44100) frames. The window's timers
(the chirp) run on the rendered audio's clock. Its messages go to stderr, one
line each. An F1 or F2 of 0 Hz or below is refused by a logarithmic sweep, as
in the window; elsewhere it plays as the window plays it, with a warning on
stderr: 0 Hz as silence, below 0 Hz as the frequency above 0 with its phase
inverted, beyond 22050 Hz either way as its alias. A text the edit reads as
another number is warned of too. The file appears only when whole;
)" + kHelpReplaces + R"(

Exit status: 0 done (a play also when stopped by )" + kHelpStopped + R"(); 1 what
was asked for could not be written (the file, or standard output: full, or
closed), )" + kHelpNotOpened + R"(; 2 a bad command line, a setting
the window refuses (such as an F1 of 0 in a logarithmic sweep), or a
--device that names no output device, or one its system did not answer for;
3 a play's sound was interrupted: the sound system ran out of sound (the
machine was too busy) or the output went away, said on one line.
)" + SignalHelpText();
}
