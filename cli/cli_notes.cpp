// What the command line says besides its refusals: warnings for values the
// window takes in a way a command line does not lead one to expect.
#include "cli/cli.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "synth/numtext.h"

namespace {

constexpr std::int64_t kNyquist = 22050;
constexpr std::int64_t kSampleRate = 44100;

// `played`: the field is played as a frequency, not refused (a logarithmic
// sweep refuses 0 Hz and below, in its own words).
void CheckField(const char* field, const std::optional<std::string>& text, std::int32_t fallback, bool log_sweep,
                std::vector<std::string>& warnings)
{
  if (!text)
    return;
  const FrequencyField read = ReadFrequencyField(*text, fallback);
  if (!read.whole) {
    // Digits alone that do not read are beyond the field's 32 bits.
    std::size_t first = text->find_first_not_of(' ');
    if (first != std::string::npos && ((*text)[first] == '+' || (*text)[first] == '-'))
      ++first;
    const bool digits = first < text->size() && text->find_first_not_of("0123456789", first) == std::string::npos;
    warnings.push_back(std::string(field) + " '" + Printable(*text) + "' is " +
                       (digits ? "beyond 32 bits" : "not a whole number") + "; it reads as " +
                       std::to_string(fallback) + " Hz, as in the window");
    return;
  }
  const std::int64_t f = read.value;
  if (f <= 0 && log_sweep)
    return;  // refused
  const std::string said = std::string(field) + " " + std::to_string(f) + " Hz";
  // Whole periods per frame change nothing: what plays is the frequency
  // folded into -22050..22050 Hz, a negative one as the positive one with
  // its phase inverted (sin(-x) = -sin(x)).
  const std::int64_t folded = ((f % kSampleRate) + kSampleRate) % kSampleRate;
  const std::int64_t alias = folded <= kNyquist ? folded : kSampleRate - folded;
  if (f == 0)
    warnings.push_back(said + " is no tone: it plays as silence, as in the window");
  else if (f > kNyquist)
    warnings.push_back(said + " is above 22050 Hz and plays as its alias at " + std::to_string(alias) + " Hz");
  else if (f < -kNyquist)
    warnings.push_back(said + " is below -22050 Hz and plays as its alias at " + std::to_string(alias) + " Hz");
  else if (f < 0)
    warnings.push_back(said + " is below 0 Hz and plays as " + std::to_string(-f) +
                       " Hz with its phase inverted, as in the window");
}

}  // namespace

std::vector<std::string> RenderWarnings(const RenderSettings& s)
{
  std::vector<std::string> warnings;
  // Only the fields the speed plays: the window hides the others.
  if (s.speed == kSpeedWhite || s.speed == kSpeedPink)
    return warnings;
  const bool log_sweep = s.mode == kModeLog && s.speed != kSpeedNoSweep;
  CheckField("F1", s.f1, 150, log_sweep, warnings);
  if (s.speed != kSpeedNoSweep)
    CheckField("F2", s.f2, 300, log_sweep, warnings);
  return warnings;
}
