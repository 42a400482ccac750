#include "cli/signal_options.h"

#include "cli/arguments.h"
#include "cli/signal_command.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>

namespace {

using signals::SampleFormat;

// Which signals take an option; empty for all.
struct Option {
  const char* name;
  bool has_value;
  std::vector<std::string> only;
};

const std::vector<std::string> kTones = {"sine", "square", "triangle", "sawtooth"};
const std::vector<std::string> kNoise = {"white", "gaussian", "pink",          "brown",         "blue",
                                         "violet", "periodic-pink", "periodic-white"};
const std::vector<std::string> kSweeps = {"exp-sweep", "lin-sweep"};

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> lists)
{
  std::vector<std::string> all;
  for (const auto& l : lists)
    all.insert(all.end(), l.begin(), l.end());
  return all;
}

const std::vector<Option>& Options()
{
  static const std::vector<Option> options = {
      {"signal", true, {}},
      {"render", true, {}},
      {"play", false, {}},
      {"device", true, {}},
      {"verbose", false, {}},
      {"quiet", false, {}},
      {"dbfs", true, {}},
      {"fade", true, {}},
      {"rate", true, {}},
      {"format", true, {}},
      {"dither", true, {}},
      {"outputs", true, {}},
      {"on", true, {}},
      {"seconds", true, {}},
      {"freq", true, Join({kTones, {"two-tone", "multitone", "burst", "cea2010", "polarity"}})},
      {"duty", true, {"square"}},
      {"from", true, kSweeps},
      {"to", true, kSweeps},
      {"inverse", true, kSweeps},
      {"ratio", true, {"two-tone"}},
      {"cycles", true, {"burst"}},
      {"off", true, {"burst"}},
      {"digits", true, {"dtmf"}},
      {"tone", true, {"dtmf"}},
      {"pause", true, {"dtmf"}},
      {"seed", true, kNoise},
      {"period", true, {"periodic-pink", "periodic-white"}},
  };
  return options;
}

// The window's settings, which a signal does not take.
constexpr const char* kClassic[] = {"range",     "f1",          "f2",           "mode",        "speed",
                                    "markers",   "left-level",  "right-level",  "level",       "db-steps",
                                    "left-off",  "right-off",   "channels",     "manual-left", "manual-right",
                                    "unlock",    "chirp"};

// Signals whose length follows from their settings.
const std::vector<std::string> kOwnLength = {"dtmf", "cea2010"};

const Option* Find(std::string_view name)
{
  for (const Option& o : Options())
    if (name == o.name)
      return &o;
  return nullptr;
}

std::string Quoted(std::string_view s) { return QuotedArgument(s); }

std::optional<double> Decimal(std::string_view t)
{
  double v = 0;
  if (!t.empty() && t.front() == '+')
    t.remove_prefix(1);
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v))
    return std::nullopt;
  return v;
}

template <typename T>
std::optional<T> Whole(std::string_view t)
{
  T v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || t.front() == '-' || ec != std::errc() || end != t.data() + t.size())
    return std::nullopt;
  return v;
}

std::string Takes(std::string_view name)
{
  static const std::map<std::string_view, const char*> takes = {
      {"signal", "a signal's name; quorvox --help lists them"},
      {"render", "the name of the .wav or .flac file to write"},
      {"device", "an output device's index, name or part of one (quorvox --list-devices lists them)"},
      {"dbfs", "a level in dBFS, such as -20 or -6.5"},
      {"fade", "a fade's length in milliseconds from 0 to 10000"},
      {"rate", "44100, 48000, 88200, 96000, 176400 or 192000"},
      {"format", "s16, s24 or f32"},
      {"dither", "none or tpdf"},
      {"outputs", "a number of outputs from 1 to 8"},
      {"on", "output names from FL FR FC LFE BL BR SL SR, such as FL,LFE"},
      {"seconds", "a length in seconds above 0, up to 1000000"},
      {"freq", "frequencies in hertz, such as 1000 or 997.5, several as 60,7000"},
      {"duty", "a per cent above 0 and below 100"},
      {"from", "a frequency in hertz above 0"},
      {"to", "a frequency in hertz above 0"},
      {"inverse", "the name of the .wav file to write the inverse filter to"},
      {"ratio", "a ratio of amplitudes above 0, such as 4 or 4:1"},
      {"cycles", "a whole number of cycles from 1"},
      {"off", "a whole number of cycles from 0"},
      {"digits", "DTMF digits from 0-9, *, #, A-D"},
      {"tone", "a length in milliseconds above 0"},
      {"pause", "a length in milliseconds from 0"},
      {"seed", "a whole number from 0 to 18446744073709551615"},
      {"period", "a power of two of frames, such as 65536"},
  };
  const auto it = takes.find(name);
  return it == takes.end() ? "nothing" : it->second;
}

class Reader : public ArgumentsRead {
public:
  bool Split(const std::vector<std::string>& args)
  {
    return SplitArguments(
        args,
        [](std::string_view name) -> std::optional<bool> {
          const Option* option = Find(name);
          return option ? std::optional<bool>(option->has_value) : std::nullopt;
        },
        [](std::string_view name) {
          for (const char* classic : kClassic)
            if (name == classic)
              return "--" + std::string(name) + " is a setting of the window's signals; --signal takes its own "
                     "(quorvox --help)";
          return "unknown option --" + std::string(name) + "; quorvox --help lists the options";
        },
        Takes, given, error);
  }

  bool Bad(const char* name)
  {
    return Refuse(std::string("--") + name + " takes " + Takes(name) + ", not " + Quoted(Value(name)));
  }
  bool ReadDecimal(const char* name, double& out, double lo, double hi, bool lo_open = false)
  {
    if (!Has(name))
      return true;
    const std::optional<double> v = Decimal(Value(name));
    if (!v || *v < lo || *v > hi || (lo_open && *v == lo))
      return Bad(name);
    out = *v;
    return true;
  }

};

bool ReadOutputs(Reader& r, signals::Request& s)
{
  if (r.Has("outputs")) {
    const auto n = Whole<int>(r.Value("outputs"));
    if (!n || *n < 1 || *n > signals::kMaxOutputs)
      return r.Bad("outputs");
    s.outputs = *n;
  }
  s.on = (1u << s.outputs) - 1;
  if (!r.Has("on"))
    return true;
  s.on = 0;
  std::string_view list = r.Value("on");
  while (true) {
    const std::size_t comma = list.find(',');
    std::string name(list.substr(0, comma));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    int index = -1;
    for (int i = 0; i < signals::kMaxOutputs; ++i)
      if (name == signals::kOutputNames[i])
        index = i;
    if (index < 0)
      return r.Bad("on");
    if (index >= s.outputs) {
      std::string names;
      for (int i = 0; i < s.outputs; ++i)
        names += std::string(i ? " " : "") + signals::kOutputNames[i];
      return r.Refuse("--on " + name + " names an output past --outputs " + std::to_string(s.outputs) + " (" +
                      names + ")");
    }
    s.on |= 1u << index;
    if (comma == std::string_view::npos)
      break;
    list.remove_prefix(comma + 1);
  }
  return true;
}

bool ReadRequest(Reader& r, signals::Request& s, bool play)
{
  s.name = r.Value("signal");
  const auto& names = signals::SignalNames();
  if (std::find(names.begin(), names.end(), s.name) == names.end())
    return r.Refuse("--signal takes one of " + [&] {
      std::string all;
      for (const std::string& n : names)
        all += (all.empty() ? "" : " ") + n;
      return all;
    }() + "; not " + Quoted(s.name));
  for (const auto& [name, value] : r.given) {
    const Option* o = Find(name);
    if (!o->only.empty() && std::find(o->only.begin(), o->only.end(), s.name) == o->only.end())
      return r.Refuse("--" + name + " is not a setting of --signal " + s.name);
  }
  if (r.Has("seconds") && std::find(kOwnLength.begin(), kOwnLength.end(), s.name) != kOwnLength.end())
    return r.Refuse("--signal " + s.name + " lasts as long as its settings make it: it takes no --seconds");
  if (play && r.Has("inverse"))
    return r.Refuse("--inverse writes a file beside a render's; a play writes none");

  if (r.Has("rate")) {
    const auto v = Whole<int>(r.Value("rate"));
    constexpr int kRates[] = {44100, 48000, 88200, 96000, 176400, 192000};
    if (!v || std::find(std::begin(kRates), std::end(kRates), *v) == std::end(kRates))
      return r.Bad("rate");
    s.rate = *v;
  }
  if (r.Has("format")) {
    const std::string& f = r.Value("format");
    if (f == "s16")
      s.format = SampleFormat::s16;
    else if (f == "s24")
      s.format = SampleFormat::s24;
    else if (f == "f32")
      s.format = SampleFormat::f32;
    else
      return r.Bad("format");
  }
  if (r.Has("dither")) {
    const std::string& d = r.Value("dither");
    if (d != "none" && d != "tpdf")
      return r.Bad("dither");
    if (s.format == SampleFormat::f32)
      return r.Refuse("--dither applies to s16 and s24: --format f32 needs none");
    s.dither = d == "tpdf";
  }
  if (!ReadOutputs(r, s))
    return false;
  if (!r.ReadDecimal("dbfs", s.dbfs, -200, 20) || !r.ReadDecimal("fade", s.fade_ms, 0, 10000) ||
      !r.ReadDecimal("seconds", s.seconds, 0, 1e6, true) || !r.ReadDecimal("duty", s.duty, 0, 100) ||
      !r.ReadDecimal("from", s.from, 0, 1e7, true) || !r.ReadDecimal("to", s.to, 0, 1e7, true) ||
      !r.ReadDecimal("tone", s.tone_ms, 0, 1e6, true) || !r.ReadDecimal("pause", s.pause_ms, 0, 1e6))
    return false;
  if (r.Has("seconds") && std::nearbyint(s.seconds * s.rate) < 1)
    return r.Refuse("--seconds " + r.Value("seconds") + " is shorter than one frame at " + std::to_string(s.rate) +
                    " Hz");
  if (r.Has("freq")) {
    std::string_view list = r.Value("freq");
    while (true) {
      const std::size_t comma = list.find(',');
      const auto f = signals::ParseHz(list.substr(0, comma));
      if (!f)
        return r.Bad("freq");
      s.freqs.push_back(*f);
      if (comma == std::string_view::npos)
        break;
      list.remove_prefix(comma + 1);
    }
  }
  if (r.Has("ratio")) {
    const std::string& t = r.Value("ratio");
    const std::size_t colon = t.find(':');
    const auto a = Decimal(std::string_view(t).substr(0, colon));
    const auto b = colon == std::string::npos ? std::optional<double>(1.0) : Decimal(std::string_view(t).substr(colon + 1));
    if (!a || !b || !(*a > 0) || !(*b > 0))
      return r.Bad("ratio");
    s.ratio = *a / *b;
  }
  for (const auto& [name, out, lo] : {std::tuple{"cycles", &s.cycles, 1}, std::tuple{"off", &s.off, 0}}) {
    if (!r.Has(name))
      continue;
    const auto v = Whole<int>(r.Value(name));
    if (!v || *v < lo || *v > 1000000)
      return r.Bad(name);
    *out = *v;
  }
  if (r.Has("digits"))
    s.digits = r.Value("digits");
  if (r.Has("seed")) {
    const auto v = Whole<std::uint64_t>(r.Value("seed"));
    if (!v)
      return r.Bad("seed");
    s.seed = *v;
  }
  if (r.Has("period")) {
    const auto v = Whole<std::size_t>(r.Value("period"));
    if (!v || *v < 2 || (*v & (*v - 1)) != 0)
      return r.Bad("period");
    s.period = *v;
  }
  return true;
}

}  // namespace

bool NamesASignal(const std::vector<std::string>& args)
{
  return std::any_of(args.begin(), args.end(),
                     [](const std::string& a) { return a == "--signal" || a.rfind("--signal=", 0) == 0; });
}

bool IsSignalOption(std::string_view name)
{
  return Find(name) && name != "render" && name != "play" && name != "device" && name != "verbose" &&
         name != "quiet" && name != "seconds" && name != "seed";
}

Command ReadSignalCommandLine(const std::vector<std::string>& args)
{
  Command command;
  Reader r;
  const auto refuse = [&](std::string error) {
    command.action = Action::refuse;
    command.error = std::move(error);
    return command;
  };
  if (!r.Split(args))
    return refuse(r.error);
  const bool play = r.Has("play");
  if (r.Has("render") == play)
    return refuse(play ? "--render writes a file and --play plays on a device: give one of them"
                       : "--signal " + Printable(r.Value("signal")) + " needs --render FILE or --play");
  command.signal = std::make_shared<SignalCommand>();
  SignalCommand& s = *command.signal;
  if (!ReadRequest(r, s.request, play))
    return refuse(r.error);
  s.quiet = r.Has("quiet");
  s.rate_given = r.Has("rate");
  command.verbose = r.Has("verbose");
  if (play) {
    if (r.Has("device") && r.Value("device").empty())
      return refuse("--device needs a value: " + Takes("device"));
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
    return refuse("--render needs a value: " + Takes("render"));
  if (r.Has("inverse")) {
    s.inverse = r.Value("inverse");
    if (s.inverse.empty() || s.inverse == s.path)
      return refuse("--inverse takes " + Takes("inverse") + ", another than the render's");
  }
  command.action = Action::render_signal;
  return command;
}

std::vector<std::string> SettingsOfSignal(std::string_view signal)
{
  std::vector<std::string> settings;
  for (const Option& o : Options())
    if (!o.only.empty() && std::find(o.only.begin(), o.only.end(), signal) != o.only.end())
      settings.emplace_back(o.name);
  return settings;
}

std::string SignalHelpText()
{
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
A play plays at 44100 Hz, s16, 2 outputs.
)";
}
