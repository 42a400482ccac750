// Windows has no call for Unicode's case folding, but lower case differs
// from it only in a few letters, which are mapped here before the rest is
// put in lower case by the system: those whose folding is not their lower
// case in Unicode's tables (compared over every code point with ICU's), and
// those Wine's lower case leaves as they are (the title-case digraphs, "ϴ",
// "ẞ"). Under Wine the result is Qt's folding on every character.
#include "devices/folding.h"

#include <windows.h>

#include <algorithm>

namespace {

std::wstring Wide(const std::string& s)
{
  // Without MB_ERR_INVALID_CHARS a malformed sequence becomes U+FFFD.
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(std::max(n, 0)), L'\0');
  if (n > 0)
    ::MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

std::string Utf8(const std::wstring& w)
{
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<std::size_t>(std::max(n, 0)), '\0');
  if (n > 0)
    ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

std::wstring Composed(const std::wstring& w)
{
  int size = static_cast<int>(w.size()) + 16;
  for (int tries = 0; tries < 8; ++tries) {
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    const int n = ::NormalizeString(NormalizationC, w.data(), static_cast<int>(w.size()), out.data(), size);
    if (n > 0) {
      out.resize(static_cast<std::size_t>(n));
      return out;
    }
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER)
      break;
    size *= 2;
  }
  return w;  // a name Windows cannot compose is compared as written
}

std::wstring Lower(const std::wstring& w)
{
  if (w.empty())
    return w;
  const int n = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, w.data(), static_cast<int>(w.size()),
                                nullptr, 0, nullptr, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(std::max(n, 0)), L'\0');
  if (n <= 0 || ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, w.data(), static_cast<int>(w.size()),
                                out.data(), n, nullptr, nullptr, 0) != n)
    return w;
  return out;
}

// The letters whose simple folding is not the system's lower case: "ς"
// folds to "σ", the micro sign to "μ", "İ" has no simple folding at all.
struct Unlike {
  wchar_t letter;
  wchar_t folded;
};
constexpr Unlike kUnlikeLower[] = {
    {0x00B5, 0x03BC}, {0x0130, 0x0130}, {0x017F, 0x0073}, {0x01C5, 0x01C6}, {0x01C8, 0x01C9}, {0x01CB, 0x01CC},
    {0x01F2, 0x01F3}, {0x0345, 0x03B9}, {0x03C2, 0x03C3}, {0x03D0, 0x03B2}, {0x03D1, 0x03B8}, {0x03D5, 0x03C6},
    {0x03D6, 0x03C0}, {0x03F0, 0x03BA}, {0x03F1, 0x03C1}, {0x03F4, 0x03B8}, {0x03F5, 0x03B5}, {0x1C80, 0x0432},
    {0x1C81, 0x0434}, {0x1C82, 0x043E}, {0x1C83, 0x0441}, {0x1C84, 0x0442}, {0x1C85, 0x0442}, {0x1C86, 0x044A},
    {0x1C87, 0x0463}, {0x1C88, 0xA64B}, {0x1E9B, 0x1E61}, {0x1E9E, 0x00DF}, {0x1FBE, 0x03B9},
};

// Cherokee folds to its capitals, which came first in Unicode.
bool Cherokee(wchar_t c, wchar_t& folded)
{
  if (c >= 0x13A0 && c <= 0x13F5)
    folded = c;
  else if (c >= 0xAB70 && c <= 0xABBF)
    folded = static_cast<wchar_t>(c - 0xAB70 + 0x13A0);
  else if (c >= 0x13F8 && c <= 0x13FD)
    folded = static_cast<wchar_t>(c - 8);
  else
    return false;
  return true;
}

}  // namespace

std::string Folded(const std::string& name)
{
  const std::wstring composed = Composed(Wide(name));
  std::wstring folded, run;  // `run`: what the system puts in lower case
  for (const wchar_t c : composed) {
    wchar_t own;
    const auto unlike = std::find_if(std::begin(kUnlikeLower), std::end(kUnlikeLower),
                                     [c](const Unlike& u) { return u.letter == c; });
    if (unlike != std::end(kUnlikeLower))
      own = unlike->folded;
    else if (!Cherokee(c, own)) {
      run += c;
      continue;
    }
    folded += Lower(run);
    run.clear();
    folded += own;
  }
  return Utf8(folded + Lower(run));
}
