/*
 * Turns settings into preset text and back, and judges preset names. Writer and reader meet at the
 * header constant and at the form of a line, so a change to one needs the same change in the
 * other. Nothing here knows which settings exist or what values suit them, and their order is kept
 * both ways.
 */
#include "synth/signals/presets.h"

#include <set>

namespace signals {

namespace {

std::string_view Trimmed(std::string_view s)
{
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  // '\r' goes only at the back, where CRLF line ends leave it after the split at '\n'.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

bool IsNameChar(char c)
{
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

std::string PresetText(const Settings& settings)
{
  std::string text = std::string(kPresetHeader) + "\n";
  for (const auto& [name, value] : settings)
    text += name + " = " + value + "\n";
  return text;
}

bool ReadPresetText(std::string_view text, Settings& settings, std::string& why)
{
  if (text.size() > kPresetMaxBytes) {
    why = "is not a preset: longer than any preset (" + std::to_string(kPresetMaxBytes / 1024) + " KiB)";
    return false;
  }
  const std::size_t first_end = text.find('\n');
  if (Trimmed(text.substr(0, first_end)) != kPresetHeader) {
    why = std::string("is not a preset: its first line is not \"") + kPresetHeader + "\"";
    return false;
  }
  Settings read;
  std::set<std::string, std::less<>> seen;
  int line_number = 1;
  for (std::size_t at = first_end; at != std::string_view::npos && at < text.size();) {
    const std::size_t end = text.find('\n', at + 1);
    const std::string_view line = Trimmed(text.substr(at + 1, end == std::string_view::npos ? end : end - at - 1));
    at = end;
    ++line_number;
    if (line.empty() || line.front() == '#')
      continue;
    // The first '=' splits, so "a = b=c" gives the value "b=c".
    const std::size_t eq = line.find('=');
    const std::string_view name = eq == std::string_view::npos ? line : Trimmed(line.substr(0, eq));
    const std::string_view value = eq == std::string_view::npos ? std::string_view() : Trimmed(line.substr(eq + 1));
    bool clean = eq != std::string_view::npos && !name.empty() && !value.empty();
    for (char c : name)
      clean = clean && IsNameChar(c);
    // Without the cast, bytes from 0x80 up, as in UTF-8, would be negative where char is signed
    // and fail as control characters.
    for (char c : value)
      clean = clean && static_cast<unsigned char>(c) >= 0x20 && c != 0x7F;
    if (!clean) {
      why = "is damaged: line " + std::to_string(line_number) + " is not \"setting = value\"";
      return false;
    }
    if (!seen.emplace(name).second) {
      why = "is damaged: " + std::string(name) + " is given twice";
      return false;
    }
    read.emplace_back(std::string(name), std::string(value));
  }
  // The caller's settings change only here, so a refusal leaves them as they were.
  settings = std::move(read);
  return true;
}

std::string PresetNameRefusal(std::string_view name)
{
  // Comes first because front() and back() below need a name that is not empty.
  if (Trimmed(name).empty())
    return "a preset needs a name";
  if (name.size() > 64)
    return "a preset's name has at most 64 characters";
  if (name.front() == '.' || name.front() == ' ' || name.back() == ' ')
    return "a preset's name cannot start with a dot or start or end with a space";
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' ||
        c == '?' || c == '"' || c == '<' || c == '>' || c == '|')
      return "a preset's name cannot hold / \\ : * ? \" < > | or control characters";
  return {};
}

}  // namespace signals
