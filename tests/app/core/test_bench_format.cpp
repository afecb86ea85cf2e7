/*
 * Pins the exact text of the benchmark log, from the division behind a rate to the finished line.
 * RateOf divides, FormatRate rounds and then groups, and a result line is the padded name, a tab
 * and the formatted rate. The separator is passed in as a string; the locale tests at the end take
 * it from the process-wide LC_ALL, which LocaleScope sets and puts back.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "app/core/BenchErrors.h"
#include "app/core/BenchFormat.h"

namespace tesrabench {
namespace {

TEST(PadName, PadsToThirtyAndNeverCuts) {
  struct Case {
    std::string Name;
    std::size_t Length;
  };
  const Case cases[] = {
      {"", 30}, {"SetPixel", 30}, {std::string(29, 'x'), 30}, {std::string(30, 'x'), 30}, {std::string(31, 'x'), 31},
  };
  for (const Case& c : cases) {
    const std::string padded = PadName(c.Name);
    EXPECT_EQ(padded.size(), c.Length) << c.Name;
    EXPECT_EQ(padded.substr(0, c.Name.size()), c.Name);
    // The search starts behind the name, so blanks inside a name would not matter; npos means that
    // only padding follows, or nothing.
    EXPECT_EQ(padded.find_first_not_of(' ', c.Name.size()), std::string::npos);
  }
}

TEST(ResultLine, NameTabAndRate) {
  EXPECT_EQ(ResultLine("Canvas.Pixels", 12345678.9L, ","), "Canvas.Pixels                 \t12,345,679");
  const std::string exact(30, 'n');
  EXPECT_EQ(ResultLine(exact, 1, ","), exact + "\t1");
  const std::string longer(33, 'n');
  EXPECT_EQ(ResultLine(longer, 1, ","), longer + "\t1");
}

TEST(FormatRate, RoundsAndGroupsByThree) {
  struct Case {
    long double Rate;
    const char* Separator;
    const char* Text;
  };
  // Rounding comes before grouping: 999.5 becomes 1000 and only then gains its separator. The sign
  // stays out of the groups, so -999999 gets no separator after the minus. 1e20 exceeds a 64-bit
  // integer, and U+202F takes three bytes in UTF-8, more than a single char holds.
  const Case cases[] = {
      {0.0L, ",", "0"},
      {0.4L, ",", "0"},
      {0.5L, ",", "0"}, // halves to even
      {1.5L, ",", "2"},
      {2.5L, ",", "2"},
      {999.0L, ",", "999"},
      {999.5L, ",", "1,000"},
      {1000.0L, ",", "1,000"},
      {1234567.4L, ",", "1,234,567"},
      {123456789012.0L, ",", "123,456,789,012"},
      {-1234.6L, ",", "-1,235"},
      {-0.3L, ",", "0"}, // a rate that rounds to zero has no sign
      {-999999.0L, ",", "-999,999"},
      {1234567.0L, ".", "1.234.567"},
      {1234567.0L, "\u202F", "1\u202F234\u202F567"},
      {1e20L, ",", "100,000,000,000,000,000,000"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatRate(c.Rate, c.Separator), c.Text) << static_cast<double>(c.Rate);
}

TEST(RateOf, ZeroSecondsIsTheDivisionsError) {
  EXPECT_EQ(RateOf(10, 2), 5);
  EXPECT_EQ(RateOf(10, -2), -5);
  EXPECT_EQ(RateOf(0, 2), 0);
  try {
    // A count over zero seconds and zero over zero are different errors, just as IEEE arithmetic
    // gives infinity for one and NaN for the other.
    RateOf(1000, 0);
    FAIL() << "no error";
  } catch (const EZeroDivide& e) {
    EXPECT_STREQ(e.what(), "Floating point division by zero");
  }
  try {
    RateOf(0, 0);
    FAIL() << "no error";
  } catch (const EInvalidOp& e) {
    EXPECT_STREQ(e.what(), "Invalid floating point operation");
  }
}

TEST(BannerLine, NamesVersionAndBlendSet) {
  // The first flag says whether MMX was found, the second whether the accelerated blend routines
  // are in use.
  EXPECT_EQ(BannerLine(true, true), "Tesra v1.5, MMX-accelerated");
  EXPECT_EQ(BannerLine(false, false), "Tesra v1.5, no MMX detected");
  EXPECT_EQ(BannerLine(true, false), "Tesra v1.5, MMX detected, plain blend routines");
  EXPECT_STREQ(UnitsLine, "All numbers are in operations/second");
}

// Sets LC_ALL for the scope; false when the machine lacks the locale.
class LocaleScope {
public:
  // The old name is copied before the body switches the locale, since setlocale may reuse its
  // buffer.
  explicit LocaleScope(const char* Name) : FOld(std::setlocale(LC_ALL, nullptr)) {
    FActive = std::setlocale(LC_ALL, Name) != nullptr;
  }
  ~LocaleScope() { std::setlocale(LC_ALL, FOld.c_str()); }
  bool Active() const { return FActive; }

private:
  std::string FOld;
  bool FActive = false;
};

TEST(LocaleThousandSeparator, CommaWhereTheLocaleHasNone) {
  for (const char* name : {"C", "POSIX", "C.UTF-8"}) {
    LocaleScope locale(name);
    ASSERT_TRUE(locale.Active()) << name;
    EXPECT_EQ(LocaleThousandSeparator(), ",") << name;
  }
}

// scripts/install-deps generates de_DE.UTF-8.
TEST(LocaleThousandSeparator, GermanLocaleGivesAPeriod) {
  LocaleScope locale("de_DE.UTF-8");
  // Skipping returns from the test, so the destructor still runs; the failed setlocale had changed
  // nothing.
  if (!locale.Active()) GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/install-deps generates it)";
  EXPECT_EQ(LocaleThousandSeparator(), ".");
  EXPECT_EQ(FormatRate(1234567.4L, LocaleThousandSeparator()), "1.234.567");
}

} // namespace
} // namespace tesrabench
