/*
 * Turns --name value settings into a signals::Request in two steps. SplitSignalArguments sorts the
 * arguments into names and values by the table in Options(), then ReadSignalRequest checks the
 * values and fills the request. The split has to come first, because the reader relies on each
 * given name being in that table. Settings from presets are written back as arguments and take the
 * same two steps, so they meet the same checks and the same refusals.
 */
#include "engine/signal_settings.h"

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
  // False marks a bare flag such as --play.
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

// Built on the first call and kept until the program ends, so the pointers Find gives out stay
// valid. The order of the entries is the order in which SettingsOfSignal lists them.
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

// Null for a name that is not in the table, which the callers use to tell unknown options.
const Option* Find(std::string_view name)
{
  for (const Option& o : Options())
    if (name == o.name)
      return &o;
  return nullptr;
}

std::string Quoted(std::string_view s) { return QuotedArgument(s); }

// Reads the number with a decimal point whatever the locale is. The whole text must be used up, so
// "10x" is refused; from_chars would accept "inf" and "nan", which the isfinite test turns away.
std::optional<double> Decimal(std::string_view t)
{
  double v = 0;
  // from_chars does not accept a leading plus, so one is dropped first.
  if (!t.empty() && t.front() == '+')
    t.remove_prefix(1);
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v))
    return std::nullopt;
  return v;
}

// Digits only: a sign, a fraction or trailing text is refused. A number too large for T sets ec
// and is refused as well, so 4294967296 read as an int never wraps to 0.
template <typename T>
std::optional<T> Whole(std::string_view t)
{
  T v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || t.front() == '-' || ec != std::errc() || end != t.data() + t.size())
    return std::nullopt;
  return v;
}

}  // namespace

// Each phrase is worded to follow "--name takes " in a refusal. A name without an entry, such as
// the flag --play, gives "nothing".
std::string SignalOptionTakes(std::string_view name)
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

namespace {

std::string Takes(std::string_view name) { return SignalOptionTakes(name); }

// Hands back what Refuse returns, so a reader can report the bad value and end in one return
// statement.
bool Bad(ArgumentsRead& r, const char* name)
{
  return r.Refuse(std::string("--") + name + " takes " + Takes(name) + ", not " + Quoted(r.Value(name)));
}

// An option that was not given succeeds and leaves `out` alone, so the request keeps the value it
// came with. The bounds are inclusive, except that lo_open also shuts out lo itself: --seconds 0
// is refused while --fade 0 passes.
bool ReadDecimal(ArgumentsRead& r, const char* name, double& out, double lo, double hi, bool lo_open = false)
{
  if (!r.Has(name))
    return true;
  const std::optional<double> v = Decimal(r.Value(name));
  if (!v || *v < lo || *v > hi || (lo_open && *v == lo))
    return Bad(r, name);
  out = *v;
  return true;
}

// The count is read before the names, as both the default mask and the check of each name depend
// on it.
bool ReadOutputs(ArgumentsRead& r, signals::Request& s)
{
  if (r.Has("outputs")) {
    const auto n = Whole<int>(r.Value("outputs"));
    if (!n || *n < 1 || *n > signals::kMaxOutputs)
      return Bad(r, "outputs");
    s.outputs = *n;
  }
  // Without --on every output carries the signal: 6 outputs give the mask 63.
  s.on = (1u << s.outputs) - 1;
  if (!r.Has("on"))
    return true;
  // The names given replace the full mask. Each sets the bit of its place in kOutputNames, so
  // their order does not matter and a repeated name changes nothing.
  s.on = 0;
  std::string_view list = r.Value("on");
  while (true) {
    const std::size_t comma = list.find(',');
    std::string name(list.substr(0, comma));
    // Lower case is accepted too. The parameter is unsigned char because toupper is undefined for
    // negative values other than EOF.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    int index = -1;
    for (int i = 0; i < signals::kMaxOutputs; ++i)
      if (name == signals::kOutputNames[i])
        index = i;
    if (index < 0)
      return Bad(r, "on");
    // A known name beyond the count gets its own refusal, which lists the outputs there are, so
    // the user sees that --outputs is what limits it.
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

}  // namespace

// The order of the steps matters: the name decides which options are allowed, the format is needed
// to judge --dither, and the rate to judge --seconds. Options not given leave their fields as they
// came, and frequencies are appended, so pass a fresh request. A refusal can leave it partly
// filled.
bool ReadSignalRequest(ArgumentsRead& r, signals::Request& s, bool play)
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
  // Refuses an option that belongs to other signals instead of ignoring it: --duty with sine ends
  // here, since only square takes it.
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
      return Bad(r, "rate");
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
      return Bad(r, "format");
  }
  if (r.Has("dither")) {
    const std::string& d = r.Value("dither");
    if (d != "none" && d != "tpdf")
      return Bad(r, "dither");
    // Any --dither is refused with f32, even none. The format tested is the one in the request,
    // whether --format set it or it was there before.
    if (s.format == SampleFormat::f32)
      return r.Refuse("--dither applies to s16 and s24: --format f32 needs none");
    s.dither = d == "tpdf";
  }
  if (!ReadOutputs(r, s))
    return false;
  if (!ReadDecimal(r, "dbfs", s.dbfs, -200, 20) || !ReadDecimal(r, "fade", s.fade_ms, 0, 10000) ||
      !ReadDecimal(r, "seconds", s.seconds, 0, 1e6, true) || !ReadDecimal(r, "duty", s.duty, 0, 100) ||
      !ReadDecimal(r, "from", s.from, 0, 1e7, true) || !ReadDecimal(r, "to", s.to, 0, 1e7, true) ||
      !ReadDecimal(r, "tone", s.tone_ms, 0, 1e6, true) || !ReadDecimal(r, "pause", s.pause_ms, 0, 1e6))
    return false;
  // The length is rounded to the nearest frame: at 48000 Hz, 0.00001 s is 0.48 frames and refused,
  // while 0.00002 s is 0.96 and counts as one.
  if (r.Has("seconds") && std::nearbyint(s.seconds * s.rate) < 1)
    return r.Refuse("--seconds " + r.Value("seconds") + " is shorter than one frame at " + std::to_string(s.rate) +
                    " Hz");
  // Keeps the frequencies in the order given, so 60,7000 appends 60 and then 7000. How many the
  // signal can use is not checked here.
  if (r.Has("freq")) {
    std::string_view list = r.Value("freq");
    while (true) {
      const std::size_t comma = list.find(',');
      const auto f = signals::ParseHz(list.substr(0, comma));
      if (!f)
        return Bad(r, "freq");
      s.freqs.push_back(*f);
      if (comma == std::string_view::npos)
        break;
      list.remove_prefix(comma + 1);
    }
  }
  // "4" and "4:1" both give 4, and "1:4" gives 0.25. A colon with nothing after it is refused, as
  // Decimal takes no empty text.
  if (r.Has("ratio")) {
    const std::string& t = r.Value("ratio");
    const std::size_t colon = t.find(':');
    const auto a = Decimal(std::string_view(t).substr(0, colon));
    const auto b = colon == std::string::npos ? std::optional<double>(1.0) : Decimal(std::string_view(t).substr(colon + 1));
    if (!a || !b || !(*a > 0) || !(*b > 0))
      return Bad(r, "ratio");
    s.ratio = *a / *b;
  }
  // The two counts differ only in their lower bound: a burst needs at least one cycle on but may
  // have none off.
  for (const auto& [name, out, lo] : {std::tuple{"cycles", &s.cycles, 1}, std::tuple{"off", &s.off, 0}}) {
    if (!r.Has(name))
      continue;
    const auto v = Whole<int>(r.Value(name));
    if (!v || *v < lo || *v > 1000000)
      return Bad(r, name);
    *out = *v;
  }
  if (r.Has("digits"))
    s.digits = r.Value("digits");
  if (r.Has("seed")) {
    const auto v = Whole<std::uint64_t>(r.Value("seed"));
    if (!v)
      return Bad(r, "seed");
    s.seed = *v;
  }
  if (r.Has("period")) {
    const auto v = Whole<std::size_t>(r.Value("period"));
    // A power of two has a single bit set, so clearing its lowest bit leaves 0: 65536 & 65535 is
    // 0, while 6 & 5 is 4 and refused. The test for less than 2 is needed because 0 and 1 would
    // pass the bit test.
    if (!v || *v < 2 || (*v & (*v - 1)) != 0)
      return Bad(r, "period");
    s.period = *v;
  }
  return true;
}

// The first callback says whether a name is known and, if so, whether it takes a value. The second
// words the refusal, and tells a user who mixes --speed with --signal that the option exists but
// belongs to the window's signals.
bool SplitSignalArguments(const std::vector<std::string>& args, ArgumentsRead& r)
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
      Takes, r.given, r.error);
}

// Options that are in the table but not counted as a signal's alone are excluded by name,
// --seconds and --seed among them, although ReadSignalRequest reads both. A new table entry counts
// as a signal's own unless it is added here.
bool IsSignalOption(std::string_view name)
{
  return Find(name) && name != "render" && name != "play" && name != "device" && name != "verbose" &&
         name != "quiet" && name != "seconds" && name != "seed";
}

// For square this gives freq and duty, for dtmf digits, tone and pause. A signal with no settings
// of its own, or an unknown name, gives an empty list.
std::vector<std::string> SettingsOfSignal(std::string_view signal)
{
  std::vector<std::string> settings;
  for (const Option& o : Options())
    if (!o.only.empty() && std::find(o.only.begin(), o.only.end(), signal) != o.only.end())
      settings.emplace_back(o.name);
  return settings;
}

bool RequestOfSettings(const signals::Settings& settings, signals::Request& request, std::string& why)
{
  std::vector<std::string> args;
  for (const auto& [name, value] : settings) {
    // The split would accept these names, as they are in the table, so they have to be turned away
    // before it.
    if (name == "play" || name == "render" || name == "device" || name == "inverse" || name == "verbose" ||
        name == "quiet") {
      why = "--" + name + " is not a setting of a signal";
      return false;
    }
    args.push_back("--" + name + "=" + value);
  }
  ArgumentsRead r;
  // The steps run left to right and stop at the first failure. Only a missing signal name leaves
  // r.error empty, hence the fallback line below.
  if (!SplitSignalArguments(args, r) || !r.Has("signal") || !ReadSignalRequest(r, request, true)) {
    why = r.error.empty() ? "no --signal named" : r.error;
    return false;
  }
  return true;
}
