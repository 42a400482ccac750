// std::from_chars for long double, to the nearest long double everywhere.
// MinGW's libstdc++ parses long double through the C library's double,
// which loses the 80-bit type's extra bits (0.01 comes out as the double
// 0.01 widened), so typed rates would differ from the Linux build's;
// MinGW-w64's own strtold keeps them.
#pragma once

#include <charconv>

#ifdef __MINGW32__
#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#endif

inline std::from_chars_result LongDoubleFromChars(const char* first, const char* last, long double& value)
{
#ifdef __MINGW32__
  // strtold also takes what from_chars refuses: a leading space or '+', hex.
  const std::string_view view(first, static_cast<std::size_t>(last - first));
  if (view.empty() || view.front() == '+' || view.front() == ' ' || view.front() == '\t' ||
      view.find_first_of("xX") != std::string_view::npos)
    return {first, std::errc::invalid_argument};
  const std::string text(view);
  char* end = nullptr;
  errno = 0;
  const long double v = __mingw_strtold(text.c_str(), &end);
  if (end == text.c_str())
    return {first, std::errc::invalid_argument};
  const char* at = first + (end - text.c_str());
  if (errno == ERANGE)
    return {at, std::errc::result_out_of_range};
  value = v;
  return {at, std::errc()};
#else
  return std::from_chars(first, last, value);
#endif
}
