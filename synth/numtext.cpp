/*
 * Turns numbers into label text, typed text into numbers, and messages into a single printable
 * line. The functions share no state and can be called in any order. Decimal rounding is left to
 * snprintf, and the later steps only rearrange the digits it produced.
 */
#include "synth/numtext.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

std::string FormatHz(long double f)
{
  // glibc rounds the exact binary value, halves to even.
  char text[64];
  std::snprintf(text, sizeof text, "%.0Lf Hz", f);
  return text;
}

std::string FormatGeneral4(double value, std::string_view decimal_separator)
{
  if (std::isnan(value))
    return "NAN";
  if (std::isinf(value))
    return value < 0 ? "-INF" : "INF";
  if (value == 0.0)
    return "0";  // also for -0.0

  // "d.ddde±x": the value rounded to 4 significant digits and the exponent
  // after rounding, so 9999.7 comes out as 1.000e+04.
  char text[32];
  std::snprintf(text, sizeof text, "%.3e", std::fabs(value));
  // text[1] is the point and text + 6 the exponent's sign, which atoi accepts: 12345 prints as
  // 1.234e+04, giving digits 1234 and exponent 4.
  std::string digits{text[0], text[2], text[3], text[4]};
  const int exponent = std::atoi(text + 6);
  const bool plain = exponent >= -4 && exponent <= 3;

  // Place the separator among the digits: after the units digit, which for a
  // plain value below 1 is one of the zeros put in front.
  if (plain && exponent < 0)
    digits.insert(0, static_cast<std::size_t>(-exponent), '0');
  // For 0.05 the exponent is -2, so 5000 has become 005000 and the point goes after the first
  // zero; for 123.4 it is 2, so three digits stand before the point.
  const std::size_t point = plain && exponent > 0 ? static_cast<std::size_t>(exponent) + 1 : 1;
  std::string_view fraction(digits);
  fraction.remove_prefix(point);
  while (!fraction.empty() && fraction.back() == '0')
    fraction.remove_suffix(1);

  std::string out = value < 0 ? "-" : "";
  out.append(digits, 0, point);
  if (!fraction.empty()) {
    out += decimal_separator;
    out += fraction;
  }
  if (!plain) {
    out += 'E';
    out += std::to_string(exponent);
  }
  return out;
}

FrequencyField ReadFrequencyField(std::string_view text, std::int32_t fallback)
{
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ')
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool number = i < text.size();
  std::int64_t magnitude = 0;  // held once past 32 bits, so it cannot overflow
  for (; i < text.size() && number; ++i) {
    number = text[i] >= '0' && text[i] <= '9';
    // The limit is 2147483648 inclusive, the magnitude of the lowest value: one more digit must
    // still push -21474836480 out of range instead of being dropped.
    if (number && magnitude <= std::numeric_limits<std::int32_t>::max() + 1LL)
      magnitude = magnitude * 10 + (text[i] - '0');
  }

  const std::int64_t value = negative ? -magnitude : magnitude;
  FrequencyField field;
  field.whole = number && value >= std::numeric_limits<std::int32_t>::min() &&
                value <= std::numeric_limits<std::int32_t>::max();
  field.value = field.whole ? static_cast<std::int32_t>(value) : fallback;
  return field;
}

std::string OneLine(std::string_view in)
{
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (c != '\r' && c != '\n') {
      out += c;
      continue;
    }
    if (c == '\r' && i + 1 < in.size() && in[i + 1] == '\n')
      ++i;
    // Testing out, not in, collapses a run of breaks: in "a\n\nb" the second break finds the blank
    // the first one added. Breaks at the start add nothing.
    const bool blank_before = !out.empty() && out.back() == ' ';
    const bool blank_after = i + 1 < in.size() && in[i + 1] == ' ';
    if (!out.empty() && !blank_before && !blank_after)
      out += ' ';
  }
  while (!out.empty() && out.back() == ' ')
    out.pop_back();
  return out;
}

std::string Printable(std::string_view text)
{
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for control characters;
    // the cast keeps UTF-8 text unchanged.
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
