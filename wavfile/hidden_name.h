// The name of the hidden temporary a file is written to beside its target,
// on every system. Internal to wavfile/.
#pragma once

#include <cstddef>
#include <string>

// `tail` (six characters) makes it unique; a name too long to take the
// additions gets a short one instead.
inline std::string HiddenName(const std::string& dir, const std::string& name, const std::string& tail)
{
  constexpr std::size_t kNameMax = 255;
  const std::string hidden = "." + name + "." + tail;
  return dir + (hidden.size() <= kNameMax ? hidden : ".quorvox." + tail);
}
