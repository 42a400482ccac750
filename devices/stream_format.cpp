/*
 * Puts a stream format into words; the full text embeds the sample's.
 */
#include "devices/stream_format.h"

std::string Describe(StreamFormat::Sample sample)
{
  switch (sample) {
  case StreamFormat::Sample::kS16: return "16-bit";
  case StreamFormat::Sample::kS24: return "24-bit";
  case StreamFormat::Sample::kF32: return "32-bit float";
  }
  // Only a value outside the three enumerators gets here.
  return "";
}

std::string Describe(const StreamFormat& f)
{
  return std::to_string(f.rate) + " Hz, " + Describe(f.sample) + ", " +
         (f.channels == 1 ? std::string("1 channel") : std::to_string(f.channels) + " channels");
}
