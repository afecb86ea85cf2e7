#include "app/core/BenchFormat.h"

#include <clocale>
#include <cmath>
#include <cstdio>

#include "app/core/BenchErrors.h"
#include "app/core/BenchLog.h"
#include "tesra/Tesra.h"

namespace tesrabench {

std::string LocaleThousandSeparator() {
  const char* separator = std::localeconv()->thousands_sep;
  if (separator == nullptr || *separator == '\0') return ",";
  // The log is kept as UTF-8 whatever the locale's own encoding (French
  // locales give a narrow no-break space, three bytes in UTF-8 but one or
  // none in an 8-bit encoding).
  return ConvertToUtf8(separator, LocaleCodeset()).value_or(",");
}

long double RateOf(long double Count, long double Seconds) {
  // Throws instead of returning infinity or NaN: 5 / 0 is a zero divide, 0 / 0 an invalid
  // operation.
  if (Seconds == 0.0L) {
    if (Count != 0.0L) throw EZeroDivide();
    throw EInvalidOp();
  }
  return Count / Seconds;
}

std::string FormatRate(long double Rate, const std::string& Separator) {
  if (std::isnan(Rate)) return "NAN";
  if (std::isinf(Rate)) return Rate < 0 ? "-INF" : "INF";
  // In the default rounding mode ties go to the even number, so 2.5 gives 2. -0.4 becomes negative
  // zero, which is not below 0 and prints without a sign.
  const long double whole = std::nearbyint(Rate);
  const bool negative = whole < 0.0L;
  const long double magnitude = std::fabs(whole);
  // The largest long double has 4933 digits before the point.
  char digits[4944];
  const int length = std::snprintf(digits, sizeof digits, "%.0Lf", magnitude);

  std::string text;
  if (negative) text += '-';
  for (int i = 0; i < length; ++i) {
    // For 1234567 a separator goes in where 6 and 3 digits are left, giving 1,234,567 with a
    // comma.
    if (i > 0 && (length - i) % 3 == 0) text += Separator;
    text += digits[i];
  }
  return text;
}

std::string PadName(const std::string& Name) {
  std::string padded = Name;
  // Longer names are kept whole, not cut.
  if (padded.size() < ResultNameWidth) padded.append(ResultNameWidth - padded.size(), ' ');
  return padded;
}

std::string ResultLine(const std::string& Name, long double Rate, const std::string& Separator) {
  return PadName(Name) + '\t' + FormatRate(Rate, Separator);
}

std::string BannerLine(bool MmxPresent, bool MmxSetActive) {
  std::string banner = std::string("Tesra v") + tesra::LibraryVersion;
  if (!MmxPresent) return banner + ", no MMX detected";
  if (!MmxSetActive) return banner + ", MMX detected, plain blend routines";
  return banner + ", MMX-accelerated";
}

} // namespace tesrabench
