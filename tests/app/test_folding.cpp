// --device compares names in any case as the window's Qt strings did: by
// Unicode's simple case folding after NFC composition. Held to Qt's own
// folding on every character and on names as desktops list them.
#include <gtest/gtest.h>

#include <QString>

#include <cstdio>

#include "devices/folding.h"

namespace {

std::string QtFolded(const std::string& s)
{
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()))
      .normalized(QString::NormalizationForm_C)
      .toCaseFolded()
      .toUtf8()
      .toStdString();
}

TEST(Folding, AgreesWithQtOnEveryCharacter)
{
  int differ = 0;
  std::string which;  // the first few
  for (char32_t c = 1; c < 0x110000; ++c) {
    if (c >= 0xD800 && c < 0xE000)
      continue;  // no character of its own in UTF-8
    const std::string s = QString::fromUcs4(&c, 1).toUtf8().toStdString();
    if (Folded(s) != QtFolded(s) && differ++ < 20) {
      char hex[16];
      std::snprintf(hex, sizeof hex, " U+%04X", static_cast<unsigned>(c));
      which += hex;
    }
  }
  EXPECT_EQ(differ, 0) << "at" << which;
}

TEST(Folding, NamesFoldCharacterByCharacterAfterComposing)
{
  const struct {
    const char* name;
    const char* folded;
  } cases[] = {
      {"USB Audio CODEC", "usb audio codec"},
      {"KOPFHÖRER", "kopfhörer"},
      {"E\u0301COUTEURS", "écouteurs"},  // composed first
      {"ΗΧΕΊΑ Σαλονιού", "ηχεία σαλονιού"},
      {"ΉΧΟΣ ΉΧΟς", "ήχοσ ήχοσ"},  // a final sigma is a sigma
      {"Наушники ЁЛКА", "наушники ёлка"},
      {"Tai nghe ĐẦU", "tai nghe đầu"},
      {"\u1112\u1161\u11AB", "한"},  // Hangul jamo, composed
      {"\u2126 \u212B", "ω å"},      // the Ohm and Ångström signs are their letters
      {"Straße STRASSE ẞ", "straße strasse ß"},  // simple folding: "ß" stays itself
      {"ﬁle", "ﬁle"},
      {"µ ſ", "μ s"},
      {"İstanbul", "İstanbul"},  // no simple folding of its own
      {"🎧 HDMI", "🎧 hdmi"},
      {"a\xff" "B", "a\uFFFDb"},  // a byte no character starts with
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Folded(c.name), c.folded);
    EXPECT_EQ(QtFolded(c.name), c.folded);
  }
}

}  // namespace
