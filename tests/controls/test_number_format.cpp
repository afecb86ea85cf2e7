// The number edit's reader, writer and filter, without a window. Every table
// runs in a period locale and in a comma locale: the texts are written with
// a period as the decimal separator and a comma as the thousands separator,
// and Localise swaps them for the locale's own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "controls/NumberFormat.h"

namespace controls {
namespace {

class NumberFormatTest : public ::testing::TestWithParam<const char*> {
protected:
  void SetUp() override {
    Separators = ReadNumberSeparators(GetParam());
    // An unknown locale comes back with the default separators, a period and a comma. For "C"
    // these are the right answer, so that run is exempt from the skip.
    if (std::string(GetParam()) != "C" && Separators == TNumberSeparators{}) {
      GTEST_SKIP() << GetParam() << " is not installed (scripts/install-deps generates it)";
    }
  }

  std::string Localise(std::string Text) const {
    for (char& c : Text) {
      // Both swaps happen in one pass. Two replacements one after the other would turn "1,000.5"
      // into text with a single kind of separator instead of "1.000,5".
      if (c == '.')
        c = Separators.Decimal;
      else if (c == ',')
        c = Separators.Thousands;
    }
    return Text;
  }

  TNumberFormat Format(TValueType ValueType) const {
    TNumberFormat format;
    format.ValueType = ValueType;
    format.Separators = Separators;
    return format;
  }

  // The failure text of reading Text, or "" when it reads as Value.
  static std::string Failure(const std::string& Text, const TNumberFormat& Format, long double& Value,
                             const TConvertHandler& Convert = {}) {
    // Value is assigned only when reading succeeds. After a failure it still holds what the caller
    // had in it, so it means something only when the returned text is empty. Exceptions of other
    // types are not caught and fail the test.
    try {
      Value = ParseText(Text, Format, Convert);
      return "";
    } catch (const tesra::Exception& e) {
      return e.what();
    }
  }

  TNumberSeparators Separators;
};

INSTANTIATE_TEST_SUITE_P(Locales, NumberFormatTest, ::testing::Values("C", "de_DE.UTF-8"));

TEST(NumberSeparators, FromTheLocale) {
  EXPECT_EQ(ReadNumberSeparators("C"), (TNumberSeparators{'.', ','}));
  EXPECT_EQ(ReadNumberSeparators("no_SUCH.locale"), (TNumberSeparators{'.', ','}));
  const TNumberSeparators german = ReadNumberSeparators("de_DE.UTF-8");
  if (german == TNumberSeparators{}) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  EXPECT_EQ(german, (TNumberSeparators{',', '.'}));
  // The user's own locale comes from the environment, whatever the
  // process's current locale is.
  const char* saved = std::getenv("LC_ALL");
  // Copied before setenv, which may invalidate the pointer that getenv returned.
  const std::string before = saved != nullptr ? saved : "";
  // LC_ALL takes precedence over LC_NUMERIC and LANG, so setting it decides the locale whatever
  // else the environment holds.
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  EXPECT_EQ(ReadNumberSeparators(""), german);
  if (saved != nullptr)
    setenv("LC_ALL", before.c_str(), 1);
  else
    unsetenv("LC_ALL");
}

struct ParseCase {
  TValueType ValueType;
  const char* Units;
  // With this off an operator is not recognised, and what follows the number counts as unit text:
  // "5 + 3" gives "Invalid units".
  bool ParseMath;
  // With this off the edit's own units are still accepted after the number, but other text fails
  // as "Invalid value" instead of "Invalid units".
  bool ParseUnits;
  const char* Text;
  long double Value;
  const char* Failure; // "" when the text reads as Value
};

TEST_P(NumberFormatTest, ParsesLeftToRightWithUnits) {
  // "2 + 3 * 4" is worked as (2 + 3) * 4 = 20. A minus directly after a digit belongs to the
  // number, so "5-3" is refused whole, while "5 -3" and "5 - 3" both give 2 and "5 - -3" gives 8.
  // The factors of "65536 * 65536" fit in 32 bits; the product, 4294967296, need not. "FFFFFFFF"
  // fills the 32 bits and is -1, and leading zeros do not count against that limit. In decimals a
  // bare "." reads as 0 and "1E-" as 1.
  const ParseCase cases[] = {
      // No precedence; each number is limited to 32 bits, the result is not.
      {vtInteger, "", true, true, "2 + 3 * 4", 20, ""},
      {vtInteger, "", true, true, "10 / 4", 2.5L, ""},
      {vtInteger, "", true, true, "7 / 2", 3.5L, ""},
      {vtInteger, "", true, true, "1,000", 1000, ""},
      {vtInteger, "", true, true, "5 - -3", 8, ""},
      {vtInteger, "", true, true, "5 -3", 2, ""},
      {vtInteger, "", true, true, "5 - 3", 2, ""},
      {vtInteger, "", true, true, "5 * -3", -15, ""},
      {vtInteger, "", true, true, "  42  ", 42, ""},
      {vtInteger, "", true, true, "2147483647", 2147483647.0L, ""},
      {vtInteger, "", true, true, "-2147483648", -2147483648.0L, ""},
      {vtInteger, "", true, true, "65536 * 65536", 4294967296.0L, ""},
      {vtInteger, "", true, true, "2147483648", 0, "'2147483648' is not a valid integer value"},
      {vtInteger, "", true, true, "5-3", 0, "'5-3' is not a valid integer value"},
      {vtInteger, "", true, true, "+5", 0, "Not a number"},
      {vtInteger, "", true, true, "", 0, "Not a number"},
      {vtInteger, "", true, true, " \t ", 0, "Not a number"},
      {vtInteger, "", true, true, "abc", 0, "Not a number"},
      {vtInteger, "", true, true, "5 *", 0, "Invalid operator or parameter"},
      {vtInteger, "", true, true, "5 * kg", 0, "Invalid operator or parameter"},
      {vtInteger, "", true, true, "5 / 0", 0, "Floating point division by zero"},
      {vtInteger, "", true, true, "0 / 0", 0, "Invalid floating point operation"},
      {vtInteger, "", false, true, "5 + 3", 0, "Invalid units"},
      {vtInteger, "", true, true, "5 ?", 0, "Invalid units"},
      // Hexadecimal: 32 bits read as two's complement; no sign.
      {vtHex, "", true, true, "ff", 255, ""},
      {vtHex, "", true, true, "10 + A", 26, ""},
      {vtHex, "", true, true, "FFFFFFFF", -1, ""},
      {vtHex, "", true, true, "000000007FFFFFFF", 2147483647.0L, ""},
      {vtHex, "", true, true, "FFFFFFFFFFFFFFFF", 0, "'FFFFFFFFFFFFFFFF' is not a valid integer value"},
      {vtHex, "", true, true, "-1", 0, "'-1' is not a valid integer value"},
      {vtHex, "Bytes", true, true, "FF Bytes", 255, ""},
      {vtHex, "Bytes", true, true, "FFBytes", 0, "Invalid units"},
      {vtHex, "", true, true, "1,0", 0, "Invalid units"},
      // Decimal numbers.
      {vtFloat, "", true, true, "1.5e3", 1500, ""},
      {vtFloat, "", true, true, "2.5E-1", 0.25L, ""},
      {vtFloat, "", true, true, "1,000.5", 1000.5L, ""},
      {vtFloat, "", true, true, "-.5", -0.5L, ""},
      {vtFloat, "", true, true, ".", 0, ""},
      {vtFloat, "", true, true, "1E-", 1, ""},
      {vtFloat, "", true, true, "1.5E+3", 0, "Invalid units"},
      {vtFloat, "", true, true, "1E", 0, "Invalid units"},
      {vtFloat, "", true, true, "1.5.5", 0, "'1.5.5' is not a valid floating point value"},
      {vtFloat, "", true, true, "1E99999", 0, "'1E99999' is not a valid floating point value"},
      {vtFloat, "", true, true, "1E4000 * 1E4000", 0, "Floating point overflow"},
      // Units: any unit text after the number, or exactly the edit's own.
      {vtInteger, "px", true, true, "12 px", 12, ""},
      {vtInteger, "px", true, true, "12px", 12, ""},
      {vtInteger, "px", true, true, "12 PX", 12, ""},
      {vtInteger, "px", true, true, "12 + 3 px", 15, ""},
      {vtInteger, "px", true, true, "12 cm", 0, "Invalid units"},
      {vtInteger, "px", true, true, "12 %", 0, "Invalid units"},
      {vtInteger, "px", true, false, "12 px", 12, ""},
      {vtInteger, "px", true, false, "12 cm", 0, "Invalid value"},
      {vtInteger, "", true, false, "12 cm", 0, "Invalid value"},
  };
  for (const ParseCase& c : cases) {
    TNumberFormat format = Format(c.ValueType);
    format.Units = c.Units;
    format.ParseMath = c.ParseMath;
    format.ParseUnits = c.ParseUnits;
    // The input and the expected message are both localised, because messages quote the offending
    // text: '1.5.5' has to come back as '1,5,5' in the comma locale. The fixed wording contains no
    // separators that could be swapped by mistake.
    const std::string text = Localise(c.Text);
    long double value = 0;
    const std::string failure = Failure(text, format, value);
    EXPECT_EQ(failure, Localise(c.Failure)) << text;
    if (failure.empty()) {
      EXPECT_EQ(value, c.Value) << text;
    }
  }
}

TEST_P(NumberFormatTest, LiteralPeriodStartsAFloatAfterAnOperator) {
  // After an operator the period starts a number whatever the locale, and
  // is then read by the locale's rules; the comma never starts one.
  long double value = 0;
  EXPECT_EQ(Failure("2 + .5", Format(vtFloat), value), "");
  // A comma locale skips its thousands period: 2 + 5.
  EXPECT_EQ(value, Separators.Decimal == '.' ? 2.5L : 7.0L);
  EXPECT_EQ(Failure("2 + ,5", Format(vtFloat), value), "Invalid operator or parameter");
}

TEST_P(NumberFormatTest, ForeignUnitsGoThroughTheConverter) {
  TNumberFormat format = Format(vtInteger);
  format.Units = "px";
  struct Call {
    long double Value;
    std::string Units;
  };
  std::vector<Call> calls;
  const TConvertHandler centimetres = [&](long double& AValue, const std::string& AUnits) {
    // Recorded before the multiplication, so the list holds the number as the reader passed it, 12
    // and not 120.
    calls.push_back({AValue, AUnits});
    // The value is changed even for units that are then refused, so the return value alone has to
    // decide whether the conversion counts.
    AValue *= 10;
    return AUnits == "CM";
  };
  long double value = 0;
  EXPECT_EQ(Failure("12 cm", format, value, centimetres), "");
  EXPECT_EQ(value, 120);
  // The math is finished before the conversion: the handler gets 3 * 4 = 12 with MM, not the last
  // factor alone.
  EXPECT_EQ(Failure("3 * 4 mm", format, value, centimetres), "Invalid units");
  EXPECT_EQ(Failure("12 px", format, value, centimetres), "");
  EXPECT_EQ(value, 12);
  // Three reads give two calls, because px are the edit's own units and do not reach the
  // converter. ASSERT guards the indexing below.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Value, 12);
  EXPECT_EQ(calls[0].Units, "CM");
  EXPECT_EQ(calls[1].Value, 12);
  EXPECT_EQ(calls[1].Units, "MM");
  // A converter cannot hand back a value that could never be written.
  const TConvertHandler infinite = [](long double& AValue, const std::string&) {
    AValue = INFINITY;
    return true;
  };
  EXPECT_EQ(Failure("1 cm", format, value, infinite), "Invalid floating point operation");
}

struct FallbackCase {
  TValueType ValueType;
  long double MinValue, MaxValue, LastValue;
  const char* Text;
  long double Value;
  bool Failed;
};

TEST_P(NumberFormatTest, UnreadableTextFallsBackToTheLastValue) {
  // With bounds 16 and 512 the remembered 1000 is clamped to 512. The fallback cuts towards zero,
  // so -2.75 becomes -2, where the writer would round to -3. Decimal edits keep the fraction: 2.75
  // stays as it is, and 1.25 is raised to the lower bound 2.
  const FallbackCase cases[] = {
      {vtInteger, 0, 0, 256, "abc", 256, true},
      {vtInteger, 0, 0, 256, "", 256, true},
      {vtInteger, 0, 0, 256, "5 / 0", 256, true},
      {vtInteger, 0, 0, 256, "7 / 2", 3.5L, false},
      // Reading never clamps; the fallback does, and truncates whole types.
      {vtInteger, 16, 512, 256, "1000", 1000, false},
      {vtInteger, 16, 512, 1000, "x", 512, true},
      {vtInteger, 0, 0, -2.75L, "x", -2, true},
      {vtHex, 0, 0, 2.75L, "x", 2, true},
      {vtFloat, 0, 0, 2.75L, "x", 2.75L, true},
      {vtFloat, 2, 3, 1.25L, "x", 2, true},
      // A NaN bound clamps nothing (it once made the fallback infinite).
      {vtFloat, INFINITY, NAN, 7, "x", 7, true},
      {vtFloat, NAN, 5, 7, "x", 7, true},
  };
  for (const FallbackCase& c : cases) {
    TNumberFormat format = Format(c.ValueType);
    format.MinValue = c.MinValue;
    format.MaxValue = c.MaxValue;
    const TReadResult read = ReadValue(c.Text, format, c.LastValue, {});
    EXPECT_EQ(read.Value, c.Value) << c.Text;
    EXPECT_EQ(read.Failed, c.Failed) << c.Text;
  }
}

struct WriteCase {
  TValueType ValueType;
  // The sign selects the style: 2 shows exactly two decimals, so the value 2 becomes "2.00", while
  // -2 allows up to two and drops trailing zeros, giving "2". Zero shows no decimals.
  int Precision;
  // Equal bounds switch clamping off, not just a pair of zeros: with 5 and 5 the value 1000 is
  // written as it is.
  long double MinValue, MaxValue;
  long double V;
  const char* Text;      // "" when writing fails
  long double LastValue; // for vtFloat the value of the shown text
};

TEST_P(NumberFormatTest, WritesClampedRoundedAndFormatted) {
  // Whole types and decimals break ties differently: 2.5 is "2" as an integer but "3" as a decimal
  // without places. The 64-bit range is not symmetric, so -9223372036854775808 is written and its
  // positive counterpart throws. A negative number that rounds to zero loses its minus.
  // 123456789012.345678 at five places keeps fifteen digits, which end in .346, and is padded to
  // .34600. 999999999999999.5 would round up to sixteen digits and so becomes "1E15". NaN and
  // infinity have no text and throw.
  const WriteCase cases[] = {
      // Whole numbers round to nearest, ties to even.
      {vtInteger, -2, 0, 0, 2.5L, "2", 2},
      {vtInteger, -2, 0, 0, 3.5L, "4", 4},
      {vtInteger, -2, 0, 0, -2.5L, "-2", -2},
      {vtInteger, -2, 0, 0, 2.5000001L, "3", 3},
      {vtInteger, -2, 16, 512, 1000, "512", 512},
      {vtInteger, -2, 16, 512, 3, "16", 16},
      {vtInteger, -2, 5, 5, 1000, "1000", 1000},
      {vtInteger, -2, 0, 0, -9223372036854775808.0L, "-9223372036854775808", -9223372036854775808.0L},
      {vtInteger, -2, 0, 0, 9223372036854775808.0L, "", 0},
      {vtInteger, -2, 0, 0, 1e30L, "", 0},
      {vtHex, -2, 0, 0, 255, "FF", 255},
      {vtHex, -2, 0, 0, 26, "1A", 26},
      {vtHex, -2, 0, 0, 0, "0", 0},
      {vtHex, -2, 0, 0, -1, "FFFFFFFFFFFFFFFF", -1},
      {vtHex, -2, 0, 0, -9223372036854775808.0L, "8000000000000000", -9223372036854775808.0L},
      // Fixed notation: 18 digits, then half up to the shown ones.
      {vtFloat, -2, 0, 0, 1.5L, "1.5", 1.5L},
      {vtFloat, -2, 0, 0, 2, "2", 2},
      {vtFloat, -2, 0, 0, 1, "1", 1},
      {vtFloat, -2, 0, 0, 0.125L, "0.13", 0.13L},
      {vtFloat, -2, 0, 0, -0.004L, "0", 0},
      {vtFloat, 2, 0, 0, -0.004L, "0.00", 0},
      {vtFloat, 2, 0, 0, 2, "2.00", 2},
      {vtFloat, 0, 0, 0, 2.5L, "3", 3},
      {vtFloat, 2, 0, 0, 0.005L, "0.01", 0.01L},
      {vtFloat, 2, 0, 0, 0.125L, "0.13", 0.13L},
      {vtFloat, 2, 0, 0, 0.999L, "1.00", 1},
      // Both lie just below the half, but their 18 digits end in ...500.
      {vtFloat, 2, 0, 0, 1.005L, "1.01", 1.01L},
      {vtFloat, 2, 0, 0, 2.675L, "2.68", 2.68L},
      {vtFloat, -1, 0, 0, 99.96L, "100", 100},
      {vtFloat, -2, 0, 0, -1.5L, "-1.5", -1.5L},
      {vtFloat, -14, 0, 0, 123.456L, "123.456", 123.456L},
      {vtFloat, 14, 0, 0, 1e-20L, "0.00000000000000", 0},
      {vtFloat, 3, 0, 0, 1234567.0625L, "1234567.063", 1234567.063L},
      // Fifteen significant digits at most; beyond them the scientific form.
      {vtFloat, 5, 0, 0, 123456789012.345678L, "123456789012.34600", 123456789012.346L},
      {vtFloat, 0, 0, 0, 999999999999999.0L, "999999999999999", 999999999999999.0L},
      {vtFloat, 0, 0, 0, 999999999999999.5L, "1E15", 1e15L},
      {vtFloat, -2, 0, 0, 1.5e20L, "1.5E20", 1.5e20L},
      {vtFloat, 2, 0, 0, -1.5e20L, "-1.5E20", -1.5e20L},
      {vtFloat, 0, 0, 0, 123456789012345678.0L, "1.23456789012346E17", 1.23456789012346e17L},
      {vtFloat, -2, 0, 1, 4, "1", 1},
      {vtFloat, -2, 0, 0, NAN, "", 0},
      {vtFloat, -2, 0, 0, INFINITY, "", 0},
  };
  for (const WriteCase& c : cases) {
    TNumberFormat format = Format(c.ValueType);
    format.Precision = c.Precision;
    format.MinValue = c.MinValue;
    format.MaxValue = c.MaxValue;
    const std::string expected = Localise(c.Text);
    if (expected.empty()) {
      EXPECT_THROW(WriteValue(c.V, format), EInvalidOp) << static_cast<double>(c.V);
      continue;
    }
    const TWrittenValue written = WriteValue(c.V, format);
    EXPECT_EQ(written.Text, expected) << static_cast<double>(c.V);
    // A later fallback thus returns what the edit showed, for example 0.13 after 0.125 was
    // written.
    EXPECT_EQ(written.LastValue, c.LastValue) << expected;
  }
}

TEST_P(NumberFormatTest, UnitsFollowTheNumber) {
  struct Case {
    TValueType ValueType;
    const char* Units;
    bool Space;
    long double V;
    const char* Text;
  };
  // In the hexadecimal row the B of the units is itself a digit, so "FFBytes" can be written but
  // not read back: the parse table expects "Invalid units" for it. With the space, "FF Bytes"
  // reads as 255.
  const Case cases[] = {
      {vtInteger, "px", true, 12, "12 px"},
      {vtInteger, "px", false, 12, "12px"},
      {vtHex, "Bytes", false, 255, "FFBytes"},
      {vtFloat, "mm", true, 1.25L, "1.25 mm"},
  };
  for (const Case& c : cases) {
    TNumberFormat format = Format(c.ValueType);
    format.Units = c.Units;
    format.SpaceBeforeUnits = c.Space;
    EXPECT_EQ(WriteValue(c.V, format).Text, Localise(c.Text));
  }
  // FFFFFFFF reads as -1, which then shows as 64 bits no longer readable.
  const TNumberFormat hex = Format(vtHex);
  const TWrittenValue written = WriteValue(ParseText("FFFFFFFF", hex, {}), hex);
  EXPECT_EQ(written.Text, "FFFFFFFFFFFFFFFF");
  // The last value handed in is -1, so the -1 checked below comes from the fallback and not from
  // the sixteen digits.
  const TReadResult again = ReadValue(written.Text, hex, written.LastValue, {});
  EXPECT_TRUE(again.Failed);
  EXPECT_EQ(again.Value, -1);
}

struct FilterCase {
  TValueType ValueType;
  bool ParseMath;
  bool ParseUnits;
  // The content before the key arrives. The filter is given no caret position, so it judges by the
  // text as a whole.
  const char* Text;
  // Unsigned, so that a key above 127 such as 0xB5 does not turn negative where char is signed.
  unsigned char Key;
  bool Allowed;
};

TEST_P(NumberFormatTest, FiltersTypedCharacters) {
  // Without math a number takes one minus, and a decimal one takes a second once it has an
  // exponent: refused after "-1.5", allowed after "-1.5E3". With math on, the minus is an operator
  // and passes. A second e is refused unless units are parsed, where it may be a letter of a unit.
  // A second decimal separator is refused even with both switches on.
  const FilterCase cases[] = {
      {vtFloat, true, true, "1.5", '.', false},
      {vtFloat, true, true, "15", '.', true},
      {vtFloat, false, false, "1.5", 'e', true},
      {vtFloat, false, false, "1.5", 'E', true},
      {vtFloat, false, false, "1e5", 'E', false},
      {vtFloat, false, false, "1.5E3", 'e', false},
      {vtFloat, false, true, "1.5E3", 'e', true},
      {vtFloat, false, false, "-1.5", '-', false},
      {vtFloat, false, false, "-1.5E3", '-', true},
      {vtFloat, true, false, "-1.5", '-', true},
      {vtInteger, false, false, "-1", '-', false},
      {vtInteger, false, false, "1", '-', true},
      {vtInteger, false, false, "1", '7', true},
      {vtInteger, false, false, "1", '.', false},
      {vtInteger, false, false, "1", 'a', false},
      {vtInteger, false, true, "1", 'a', true},
      {vtInteger, false, true, "1", '#', true},
      {vtInteger, false, true, "1", 0xB5, true},
      {vtInteger, false, false, "1", 0xB5, false},
      {vtInteger, false, true, "1", '?', false},
      {vtInteger, true, false, "1", ' ', true},
      {vtInteger, false, false, "1", ' ', false},
      {vtInteger, true, false, "1", '/', true},
      {vtInteger, false, false, "1", '+', false},
      {vtHex, false, false, "1", 'a', true},
      {vtHex, false, false, "1", 'F', true},
      {vtHex, false, false, "1", 'g', false},
      // Control characters always pass: Backspace, Enter, Escape, Ctrl+V.
      {vtFloat, false, false, "1.5", 8, true},
      {vtFloat, false, false, "1.5", 13, true},
      {vtFloat, false, false, "1.5", 27, true},
      {vtFloat, false, false, "1.5", 22, true},
  };
  for (const FilterCase& c : cases) {
    TNumberFormat format = Format(c.ValueType);
    format.ParseMath = c.ParseMath;
    format.ParseUnits = c.ParseUnits;
    const std::string text = Localise(c.Text);
    // The key is swapped like the text, so the rows with a period test the comma in a comma
    // locale. Going through char and back leaves the other codes, 0xB5 among them, unchanged.
    const auto key = static_cast<unsigned char>(Localise(std::string(1, static_cast<char>(c.Key)))[0]);
    EXPECT_EQ(CharAllowed(key, text, format), c.Allowed) << text << " + " << key;
  }
  // The other locale's decimal separator is no separator here.
  const char foreign = Separators.Decimal == '.' ? ',' : '.';
  // In the period locale this is the comma, so a thousands separator is refused when typed,
  // although the reader accepts "1,000".
  EXPECT_FALSE(CharAllowed(static_cast<unsigned char>(foreign), "15", Format(vtFloat)));
}

TEST_P(NumberFormatTest, ShownFloatsReadBackAsTheirValue) {
  // Whatever a decimal edit shows reads back as the value it remembers.
  const long double values[] = {0,
                                1,
                                -1,
                                0.1L,
                                1.0L / 3,
                                2.0L / 3,
                                1e-7L,
                                123456.789L,
                                9.87654321e14L,
                                1e15L,
                                1e300L,
                                -4.4e-10L,
                                1.18973149535723e4932L};
  for (int precision = MinPrecision; precision <= MaxPrecision; ++precision) {
    TNumberFormat format = Format(vtFloat);
    format.Precision = precision;
    format.Units = "px";
    // The last value lies just below the largest number of the 80-bit extended format; a long
    // double of 64 bits could not hold it.
    for (const long double v : values) {
      const TWrittenValue written = WriteValue(v, format);
      // 12345 is none of the values, so a fallback that went unreported would still fail the
      // comparison below.
      const TReadResult read = ReadValue(written.Text, format, 12345, {});
      EXPECT_FALSE(read.Failed) << written.Text;
      // Compared with the remembered value and not with v, since digits may be lost in writing:
      // 1/3 at two places is shown and remembered as 0.33.
      EXPECT_EQ(read.Value, written.LastValue) << written.Text;
      // Writing what was read must give the same text again, so a commit of untouched text changes
      // nothing.
      EXPECT_EQ(WriteValue(read.Value, format).Text, written.Text);
    }
  }
}

} // namespace
} // namespace controls
