// Texts of the panel: frequency labels, the chirp offset, reading the F1
// and F2 fields, and a message put on one line or made fit to print. Exact halves round to the even neighbour throughout,
// the rule the generator uses for every rounding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// "%.0f Hz": whole hertz, halves to even (954.5 gives "954 Hz", 955.5 "956 Hz").
std::string FormatHz(long double f);

// General format with at most 4 significant digits: plain decimals without
// trailing zeros when the value is 0 or its magnitude, rounded to 4 digits,
// lies in [0.0001, 10000); otherwise one digit, the further digits after the
// separator, "E" and the exponent without plus sign or leading zeros
// (12340 gives "1.234E4"). Halves of the fourth digit go to even (12345 gives
// "1.234E4", 12355 "1.236E4"). Infinities and NaN give "INF", "-INF", "NAN".
std::string FormatGeneral4(double value, std::string_view decimal_separator);

// An F1 or F2 field read as the start reads it: a signed 32-bit whole number
// with leading blanks allowed; any other text (empty, a fraction, beyond 32
// bits) reads as `fallback`, silently, as the window always has.
struct FrequencyField {
  std::int32_t value = 0;
  bool whole = false;  // false: the text was no such number and `value` is the fallback
};
FrequencyField ReadFrequencyField(std::string_view text, std::int32_t fallback);

// The text on one line: each \r\n, \r or \n becomes one blank (none where a
// blank is beside it already), and trailing blanks go.
std::string OneLine(std::string_view text);

// `text` with control characters written as escapes (\n, \x1B), so that a
// value echoed in a message keeps it on one line.
std::string Printable(std::string_view text);
