/*
 * Turns a multimedia result code into a fixed English text through a single switch. Codes come in
 * blocks by area, and each block words its own errors, so one text can stand under several codes:
 * "header not prepared" is both 34 and 64. The pointers returned are to string literals, so
 * callers have nothing to free.
 */
#include "devices/mmErrMsg.h"

const char16_t* MMErrorMessage(std::uint16_t code)
{
  switch (code) {
  // General
  case 0: return u"no error";
  case 1: return u"unspecified error";
  case 2: return u"device ID out of range";
  case 3: return u"driver failed enable";
  case 4: return u"device already allocated";
  case 5: return u"device handle is invalid";
  case 6: return u"no device driver present";
  case 7: return u" memory allocation error";
  case 8: return u"function isn't supported";
  case 9: return u"error value out of range";
  case 10: return u"invalid flag passed";
  case 11: return u"invalid parameter passed";
  // Wave
  case 32: return u"unsupported wave format";
  case 33: return u"still something playing";
  case 34: return u"header not prepared";
  case 35: return u"device is synchronous";
  // MIDI
  case 64: return u"header not prepared";
  case 65: return u"still something playing";
  case 66: return u"no current map";
  case 67: return u"hardware is still busy";
  case 68: return u"port no longer connected";
  case 69: return u"invalid setup";
  // Timer
  case 97: return u"request not completed";
  case 129: return u"time struct size";
  // Joystick
  case 165: return u"bad parameters";
  // Worded like 97, so a caller that must tell the two apart needs the code, not the text.
  case 166: return u"request not completed";
  case 167: return u"joystick is unplugged";
  // File input and output
  case 257: return u"file not found";
  case 258: return u"out of memory";
  case 259: return u"cannot open";
  case 260: return u"cannot close";
  case 261: return u"cannot read";
  case 262: return u"cannot write";
  case 263: return u"cannot seek";
  case 264: return u"cannot expand file";
  case 265: return u"chunk not found";
  case 266: return u"file is unbuffered";
  // Catches the gaps between blocks as well, such as 12 to 31.
  default: return u"invalid parameter passed to error translation routine!";
  }
}
