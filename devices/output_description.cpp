/*
 * Describes an output in one line, such as "48000 Hz, 2 channels", leaving out a channel count of
 * zero.
 */
#include "devices/sound_systems.h"

std::string DescribeOutput(const OutputDevice& d)
{
  if (d.rate == 0)
    return "rate not told";
  std::string text = std::to_string(d.rate) + " Hz";
  if (d.channels)
    text += ", " + std::to_string(d.channels) + (d.channels == 1 ? " channel" : " channels");
  if (!d.converts.empty())
    text += ", 44100 Hz converted " + d.converts;
  return text;
}
