// Random texts read and written back under random settings of the number
// edit. Input layout: six bytes of settings, the unit text, then the text
// (the last ten bytes, when there are enough, also form a raw extended
// value for the formatter).
//   0: value type        1: precision (-14..14)
//   2: flags (space before units, parse math, parse units, comma locale,
//      converter present, converter accepts, converter scales the value)
//   3, 4: indices of MinValue and MaxValue   5: unit text length (0..7)
// Reading must never fail with anything but the edit's own errors, and
// whatever a decimal edit shows must read back as the value it remembers.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "controls/NumberFormat.h"

using namespace controls;

namespace {

constexpr std::size_t SettingsSize = 6;
constexpr long double Huge = std::numeric_limits<long double>::max();
constexpr long double Bounds[] = {0,     1,     -1,       16,        512,           0.5L,    5,
                                  -2.5L, 1e15L, 1e20L,    -1e20L,    2147483647.0L, 9.3e18L, -9.3e18L,
                                  Huge,  -Huge, INFINITY, -INFINITY, NAN,           1e-30L};

[[noreturn]] void Fail(const char* What, const std::string& Text) {
  std::fprintf(stderr, "fuzz_number_edit: %s: \"%s\"\n", What, Text.c_str());
  std::abort();
}

// Unit text the reader can tell from the number in front of it: it starts
// with a unit character that cannot continue the number, has no blank at
// either end (the reader trims the rest it compares), and is compared as
// the reader would.
bool UnitsReadBack(const TNumberFormat& Format) {
  const std::string& units = Format.Units;
  if (units.empty()) return true;
  if (TrimText(units) != units) return false;
  const auto first = static_cast<unsigned char>(units[0]);
  if (!IsUnitStart(first)) return false;
  if (!Format.SpaceBeforeUnits) {
    const unsigned char upper = static_cast<unsigned char>(UpperCase(units.substr(0, 1))[0]);
    if (Format.ValueType == vtFloat && upper == 'E') return false;
    if (Format.ValueType == vtHex && upper >= 'A' && upper <= 'F') return false;
  }
  return true;
}

bool FitsInt64(long double V, const TNumberFormat& Format) {
  const long double rounded = std::nearbyint(ClampValue(V, Format.MinValue, Format.MaxValue));
  return rounded >= -9223372036854775808.0L && rounded < 9223372036854775808.0L;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < SettingsSize) return 0;
  TNumberFormat format;
  format.ValueType = static_cast<TValueType>(Data[0] % 3);
  format.Precision = Data[1] % (MaxPrecision - MinPrecision + 1) + MinPrecision;
  const std::uint8_t flags = Data[2];
  format.SpaceBeforeUnits = flags & 1;
  format.ParseMath = flags & 2;
  format.ParseUnits = flags & 4;
  format.Separators = (flags & 8) ? TNumberSeparators{',', '.'} : TNumberSeparators{'.', ','};
  constexpr std::size_t BoundCount = sizeof Bounds / sizeof Bounds[0];
  format.MinValue = Bounds[Data[3] % BoundCount];
  format.MaxValue = Bounds[Data[4] % BoundCount];
  const std::size_t unitsLength = std::min<std::size_t>(Data[5] % 8, Size - SettingsSize);
  format.Units.assign(reinterpret_cast<const char*>(Data + SettingsSize), unitsLength);
  const std::string text(reinterpret_cast<const char*>(Data + SettingsSize + unitsLength),
                         Size - SettingsSize - unitsLength);

  TConvertHandler convert;
  if (flags & 16) {
    convert = [flags](long double& AValue, const std::string& AUnits) {
      if (flags & 64) AValue *= static_cast<long double>(AUnits.size()) * 1e300L;
      return (flags & 32) != 0;
    };
  }

  // The filter reads the whole text per key; a few keys are enough, and the
  // run stays fast on long inputs.
  constexpr std::size_t FilteredKeys = 32;
  for (std::size_t i = 0; i < text.size() && i < FilteredKeys; ++i)
    CharAllowed(static_cast<unsigned char>(text[i]), text, format);

  // Reading: a value or the fallback, always finite.
  const TReadResult read = ReadValue(text, format, 7, convert);
  if (!std::isfinite(read.Value)) Fail("read a value that is not finite", text);

  // Writing: only whole numbers beyond 64 bits are refused.
  TWrittenValue written;
  try {
    written = WriteValue(read.Value, format);
  } catch (const EInvalidOp&) {
    if (format.ValueType == vtFloat || FitsInt64(read.Value, format)) Fail("refused to write a value", text);
    return 0;
  }

  if (UnitsReadBack(format)) {
    const TReadResult back = ReadValue(written.Text, format, written.LastValue + 1, {});
    bool expectSame = false;
    switch (format.ValueType) {
    case vtFloat: expectSame = true; break;
    case vtInteger: expectSame = std::fabs(written.LastValue) <= 2147483647.0L; break;
    case vtHex: expectSame = written.LastValue >= 0 && written.LastValue <= 2147483647.0L; break;
    }
    if (expectSame) {
      if (back.Failed) Fail("shown text does not read back", written.Text);
      if (back.Value != written.LastValue) Fail("shown text reads back as another value", written.Text);
      if (WriteValue(back.Value, format).Text != written.Text)
        Fail("shown value is not written the same", written.Text);
    }
  }

  // The formatter on any extended value, and its text read back as a number.
  constexpr std::size_t ExtendedBytes = 10;
  if (Size >= SettingsSize + ExtendedBytes) {
    long double raw = 0;
    std::memcpy(&raw, Data + Size - ExtendedBytes, ExtendedBytes);
    const std::string shown = FormatFixed(raw, std::abs(format.Precision), format.Separators.Decimal);
    if (std::isfinite(raw)) {
      try {
        ConvertNumber(shown, vtFloat, format.Separators);
      } catch (const EConvertError&) {
        Fail("fixed notation that does not read", shown);
      }
    }
  }
  return 0;
}
