// Every multimedia result code against its text.
#include <gtest/gtest.h>

#include <QString>
#include <map>

#include "devices/mmErrMsg.h"

namespace {

TEST(MMErrorMessage, EveryCode)
{
  // The leading space of text 7 is part of what is expected. Some texts serve two codes, such as
  // 34 and 64, so the map runs from code to text.
  const std::map<int, const char*> listed = {
      {0, "no error"}, {1, "unspecified error"}, {2, "device ID out of range"}, {3, "driver failed enable"},
      {4, "device already allocated"}, {5, "device handle is invalid"}, {6, "no device driver present"},
      {7, " memory allocation error"}, {8, "function isn't supported"}, {9, "error value out of range"},
      {10, "invalid flag passed"}, {11, "invalid parameter passed"}, {32, "unsupported wave format"},
      {33, "still something playing"}, {34, "header not prepared"}, {35, "device is synchronous"},
      {64, "header not prepared"}, {65, "still something playing"}, {66, "no current map"},
      {67, "hardware is still busy"}, {68, "port no longer connected"}, {69, "invalid setup"},
      {97, "request not completed"}, {129, "time struct size"}, {165, "bad parameters"},
      {166, "request not completed"}, {167, "joystick is unplugged"}, {257, "file not found"},
      {258, "out of memory"}, {259, "cannot open"}, {260, "cannot close"}, {261, "cannot read"},
      {262, "cannot write"}, {263, "cannot seek"}, {264, "cannot expand file"}, {265, "chunk not found"},
      {266, "file is unbuffered"},
  };
  // Expected for the codes missing from the map, for instance 12 to 31.
  const char* fallback = "invalid parameter passed to error translation routine!";
  // The counter is an int: a 16-bit one would wrap from 65535 to 0 and the loop would not end.
  for (int code = 0; code <= 65535; ++code) {
    const auto it = listed.find(code);
    const QString expected = QString::fromLatin1(it == listed.end() ? fallback : it->second);
    // With no length given, fromUtf16 reads up to the terminating zero, so the returned text must
    // have one.
    const QString actual = QString::fromUtf16(MMErrorMessage(static_cast<std::uint16_t>(code)));
    ASSERT_EQ(actual, expected) << "code " << code;
  }
}

}  // namespace
