/*
 * Builds the report texts from fixed wording, numbers and error codes; the two device texts end
 * with what ErrorText makes of the code.
 */
#include "engine/messages.h"

#include "devices/mmErrMsg.h"

std::string ErrorText(MMRESULT code)
{
  std::string out;
  // The code is cut to its low 16 bits; the text ends at a zero unit.
  for (const char16_t* p = MMErrorMessage(static_cast<std::uint16_t>(code & 0xFFFF)); *p; ++p) {
    const char32_t c = *p;  // the texts hold no surrogate pairs
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // Two bytes, for U+0080 to U+07FF: U+00E9 becomes C3 A9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      // Three bytes, for the rest of what one UTF-16 unit holds: U+2019 becomes E2 80 99.
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string AllocationFailedText(GeneratorView::Block what)
{
  return what == GeneratorView::Block::buffers ? "Failed to get memory for output buffers"
                                               : "Failed to get memory for sine-wave tables";
}

std::string MemoryMissingText()
{
  return "Cannot play: the memory for the output buffers or sine-wave tables could not be had "
         "when Quorvox started. Close Quorvox and start it again.";
}

std::string OpenFailureText(MMRESULT code, std::string_view decimal_point)
{
  // A format the card lacks gets its own wording, with no ErrorText after it; every other code
  // falls through to the general line.
  if (code == WAVERR_BADFORMAT)
    return "Sorry, your sound card does not support\r\nstereo, 16-bit, 44" + std::string(decimal_point) +
           "1KHz audio";
  return "Error opening waveform audio.\r" + ErrorText(code);
}

std::string DeviceStoppedText(MMRESULT code)
{
  return "The sound device stopped working, so playback has stopped.\r" + ErrorText(code);
}

std::string RelockFailedText(int header) { return "Failed to re-lock buffer p_wave_hdr" + std::to_string(header) + "!"; }

std::string PinkNotSupportedText() { return "Pink not supported in this release (using White)..."; }
