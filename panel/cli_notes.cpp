// What the command line says besides its refusals: warnings for values the
// window takes in a way a command line does not lead one to expect, and any
// text made fit to print on one line.
#include "panel/cli.h"

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string_view>

namespace {

constexpr std::int64_t kNyquist = 22050;
constexpr std::int64_t kSampleRate = 44100;

// The F1 and F2 edits read a whole number, blanks before it and a sign
// allowed; anything else reads as the field's fallback. Null for that.
std::optional<std::int64_t> WholeNumberAsRead(std::string_view text)
{
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos)
    return std::nullopt;
  const bool negative = text[i] == '-';
  if (text[i] == '+' || text[i] == '-')
    ++i;
  if (i == text.size())
    return std::nullopt;
  std::int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9')
      return std::nullopt;
    if (v < (std::int64_t{1} << 40))  // far beyond what plays; no overflow
      v = v * 10 + (text[i] - '0');
  }
  return negative ? -v : v;
}

void CheckField(const char* field, const std::optional<std::string>& text, int fallback,
                std::vector<std::string>& warnings)
{
  if (!text)
    return;
  const std::optional<std::int64_t> hz = WholeNumberAsRead(*text);
  if (!hz) {
    warnings.push_back(std::string(field) + " '" + Printable(*text) + "' is not a whole number; it reads as " +
                       std::to_string(fallback) + " Hz, as in the window");
    return;
  }
  // Above 32 bits the window refuses the value itself.
  if (*hz > kNyquist && *hz <= std::numeric_limits<std::int32_t>::max()) {
    const std::int64_t folded = *hz % kSampleRate;
    const std::int64_t alias = folded <= kNyquist ? folded : kSampleRate - folded;
    warnings.push_back(std::string(field) + " " + std::to_string(*hz) + " Hz is above 22050 Hz and plays as its alias at " +
                       std::to_string(alias) + " Hz");
  }
}

}  // namespace

std::vector<std::string> RenderWarnings(const RenderSettings& s)
{
  std::vector<std::string> warnings;
  // Only the fields the speed plays: the window hides the others.
  if (s.speed == kSpeedWhite || s.speed == kSpeedPink)
    return warnings;
  CheckField("F1", s.f1, 150, warnings);
  if (s.speed != kSpeedNoSweep)
    CheckField("F2", s.f2, 300, warnings);
  return warnings;
}

std::string Printable(std::string_view text)
{
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else if (byte < 0x20 || byte == 0x7F) {
      char hex[5];
      std::snprintf(hex, sizeof(hex), "\\x%02X", byte);
      out += hex;
    } else
      out += c;
  }
  return out;
}
