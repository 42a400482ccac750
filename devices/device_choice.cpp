#include "devices/device_choice.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "devices/folding.h"

namespace {

std::string Lower(std::string s)
{
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string Known()
{
  std::string s;
  const auto& systems = SoundSystems();
  for (std::size_t i = 0; i < systems.size(); ++i) {
    s += i == 0 ? "" : i + 1 == systems.size() ? " or " : ", ";
    s += systems[i];
  }
  return s;
}

std::size_t Rank(const std::string& system)
{
  const auto& systems = SoundSystems();
  return static_cast<std::size_t>(std::find(systems.begin(), systems.end(), system) - systems.begin());
}

DeviceChoice Refuse(std::string error) { return {nullptr, std::move(error)}; }

const std::string kSeeList = "; quorvox --list-devices lists them";

}  // namespace

DeviceChoice ChooseOutputDevice(const std::vector<OutputDevice>& devices, const std::string& text,
                                const std::vector<std::string>& given_up)
{
  if (text.empty()) {
    for (const OutputDevice& d : devices)
      if (d.is_default)
        return {&d, {}};
    return Refuse("no output devices found");
  }

  // The listing's index: the position among all devices listed.
  std::string system;
  std::string wanted = text;
  if (const std::size_t colon = text.find(':'); colon != std::string::npos) {
    const std::string prefix = Lower(text.substr(0, colon));
    const auto& systems = SoundSystems();
    if (std::find(systems.begin(), systems.end(), prefix) != systems.end()) {
      system = prefix;
      wanted = text.substr(colon + 1);
    }
  }
  const auto in_system = [&](const OutputDevice& d) { return system.empty() || d.system == system; };
  const auto named = [&](const OutputDevice& d) { return d.system + ":" + d.name; };

  // Systems that did not answer may hold the output meant: "pulse did not
  // answer within 3 s", for those that could.
  std::string silent;
  std::size_t first_silent = SoundSystems().size();
  for (const std::string& s : given_up) {
    first_silent = std::min(first_silent, Rank(s));
    if (system.empty() || s == system)
      silent += (silent.empty() ? "" : ", ") + s;
  }
  if (!silent.empty())
    silent += " did not answer within " + std::to_string(kListBoundMs / 1000) + " s";

  if (wanted.empty()) {
    if (!silent.empty())
      return Refuse("--device " + text + ": " + silent);
    const OutputDevice* first = nullptr;
    for (const OutputDevice& d : devices)
      if (in_system(d) && (!first || (d.system_default && !first->system_default)))
        first = &d;
    if (first)
      return {first, {}};
    return Refuse("--device " + text + ": " + system + " has no output device now" + kSeeList);
  }

  unsigned index = 0;
  const auto [end, ec] = std::from_chars(wanted.data(), wanted.data() + wanted.size(), index);
  if (ec == std::errc() && end == wanted.data() + wanted.size()) {
    // A system left out moves the numbers of every system after it: an
    // index there may mean another output than the one it named.
    if (index < devices.size() && in_system(devices[index]) && Rank(devices[index].system) < first_silent)
      return {&devices[index], {}};
    if (!given_up.empty()) {
      std::string all;
      for (const std::string& s : given_up)
        all += (all.empty() ? "" : ", ") + s;
      return Refuse("--device " + text + ": " + all + " did not answer within " +
                    std::to_string(kListBoundMs / 1000) +
                    " s, so the listing's numbers are not those it had; name the output instead" + kSeeList);
    }
    return Refuse("--device " + text + " names no output device" + kSeeList);
  }

  // A whole name, else a part of one; either must pick out one device.
  std::vector<const OutputDevice*> matches;
  for (const OutputDevice& d : devices)
    if (in_system(d) && d.name == wanted)
      matches.push_back(&d);
  if (matches.empty()) {
    // Folded UTF-8 holds a folded part exactly where the folded characters do.
    const std::string part = Folded(wanted);
    for (const OutputDevice& d : devices)
      if (in_system(d) && Folded(d.name).find(part) != std::string::npos)
        matches.push_back(&d);
  }
  // Where a system that did not answer could hold the output, a name found
  // elsewhere may not be the one meant, nor the only one.
  if (!silent.empty()) {
    if (matches.size() == 1)
      return Refuse("--device " + text + ": " + silent + " and may hold another such output; for " +
                    named(*matches.front()) + ", give --device " + matches.front()->system + ":" + wanted);
    return Refuse("--device " + text + ": " + silent);
  }
  if (matches.size() == 1)
    return {matches.front(), {}};
  if (matches.size() > 1) {
    std::string names;
    for (const OutputDevice* d : matches) {
      if (!names.empty())
        names += ", ";
      names += '"';
      names += named(*d);
      names += '"';
    }
    return Refuse("--device " + text + " names " + std::to_string(matches.size()) + " output devices (" + names +
                  "); give more of the name, or its system (" + Known() + ") and a colon");
  }
  if (system.empty()) {
    // "xyz:..." that names nothing: most likely a system misspelt.
    const std::size_t colon = text.find(':');
    if (colon != std::string::npos && colon > 0 &&
        std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon),
                    [](unsigned char c) { return std::isalpha(c); }))
      return Refuse("--device " + text + ": no sound system is called \"" + text.substr(0, colon) +
                    "\"; quorvox knows " + Known());
  }
  return Refuse("--device " + text + " names no output device" + kSeeList);
}

unsigned OwnRateOfOutput(const OutputDevice* chosen)
{
  if (chosen)
    return chosen->rate;
  for (const OutputDevice& d : ListOutputDevices())
    if (d.is_default)
      return d.rate;
  return 0;
}
