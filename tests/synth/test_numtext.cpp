// Frequency labels, the 4-digit general format of the chirp offset, and
// reading the F1 and F2 fields.
#include <gtest/gtest.h>

#include <limits>

#include "synth/numtext.h"

namespace {

TEST(FormatHz, WholeHertzHalvesToEven)
{
  const struct {
    long double f;
    const char* text;
  } cases[] = {
      {954.8009L, "955 Hz"}, {1657.5419L, "1658 Hz"}, {300.0L, "300 Hz"}, {3000.01L, "3000 Hz"},
      {954.5L, "954 Hz"},    {955.5L, "956 Hz"},      {0.5L, "0 Hz"},     {1.5L, "2 Hz"},
      {2.5L, "2 Hz"},        {954.5000001L, "955 Hz"}, {-100.0L, "-100 Hz"}, {20000.0L, "20000 Hz"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatHz(c.f), c.text) << static_cast<double>(c.f);
}

TEST(FormatGeneral4, Table)
{
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    const char* dot;
    const char* comma;
  } cases[] = {
      {0.0, "0", "0"},
      {-0.0, "0", "0"},
      {2.0, "2", "2"},
      {-2.0, "-2", "-2"},
      {0.5, "0.5", "0,5"},
      {-0.5, "-0.5", "-0,5"},
      {9999.0, "9999", "9999"},
      {12340.0, "1.234E4", "1,234E4"},
      {-12340.0, "-1.234E4", "-1,234E4"},
      {0.0001, "0.0001", "0,0001"},
      {0.00001234, "1.234E-5", "1,234E-5"},
      {0.00009999, "9.999E-5", "9,999E-5"},
      {1e300, "1E300", "1E300"},
      {-1.5e-300, "-1.5E-300", "-1,5E-300"},
      {123.456, "123.5", "123,5"},
      {1000.0, "1000", "1000"},
      {10000.0, "1E4", "1E4"},
      {9999.4, "9999", "9999"},
      {9999.6, "1E4", "1E4"},      // rounds up past 4 digits
      {1.0001, "1", "1"},
      {0.1, "0.1", "0,1"},
      {0.30000000000000004, "0.3", "0,3"},
      {12345.0, "1.234E4", "1,234E4"},  // exact halves of the 4th digit go to even
      {12355.0, "1.236E4", "1,236E4"},
      {1234.5, "1234", "1234"},
      {1235.5, "1236", "1236"},
      {1.0625, "1.062", "1,062"},
      {-1.0625, "-1.062", "-1,062"},
      {inf, "INF", "INF"},
      {-inf, "-INF", "-INF"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN", "NAN"},
  };
  // Both separators run on the same value, so a comma may differ from the point in that one
  // character and nowhere else; whole numbers, INF and NAN show neither.
  for (const auto& c : cases) {
    EXPECT_EQ(FormatGeneral4(c.value, "."), c.dot) << c.value;
    EXPECT_EQ(FormatGeneral4(c.value, ","), c.comma) << c.value;
  }
}

// The fallback of 150 is not the value of any accepted row, so a result of 150 can come only from
// a rejected text.
TEST(ReadFrequencyField, SignedWholeNumbersElseTheFallback)
{
  const struct {
    const char* text;
    // The lowest 32-bit value is written as -2147483647 - 1 in the table, because 2147483648 by
    // itself does not fit a 32-bit int before the minus applies.
    std::int32_t value;
    bool whole;
  } cases[] = {
      {"300", 300, true},
      {"  300", 300, true},
      {"+300", 300, true},
      {"00300", 300, true},
      {"0", 0, true},
      {"-0", 0, true},
      {"-5", -5, true},
      {"2147483647", 2147483647, true},
      {"-2147483648", -2147483647 - 1, true},
      {"", 150, false},
      {"abc", 150, false},
      {"300 ", 150, false},  // blanks are allowed only in front
      {"3e2", 150, false},
      {"30.5", 150, false},
      {"-", 150, false},
      {"+", 150, false},
      {" - 5", 150, false},
      {"0x1F", 150, false},
      {"2147483648", 150, false},  // beyond 32 bits: not such a number either
      {"-2147483649", 150, false},
      {"99999999999999999999999999", 150, false},
      {"-99999999999999999999999999", 150, false},
  };
  for (const auto& c : cases) {
    const FrequencyField f = ReadFrequencyField(c.text, 150);
    EXPECT_EQ(f.value, c.value) << '"' << c.text << '"';
    EXPECT_EQ(f.whole, c.whole) << '"' << c.text << '"';
  }
  // A second fallback shows that the returned number is the caller's argument and not a fixed 150.
  EXPECT_EQ(ReadFrequencyField("x", 300).value, 300);
}

}  // namespace
