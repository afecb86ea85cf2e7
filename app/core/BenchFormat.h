// The texts of the results log: the banner, the result line and its number.
#pragma once

#include <string>

namespace tesrabench {

// Width a test name is padded to in a result line.
inline constexpr std::size_t ResultNameWidth = 30;

// The thousands separator of the C library's current numeric locale, as
// UTF-8; a comma when the locale has none (the C and POSIX locales).
std::string LocaleThousandSeparator();

// Operations per second; a zero time raises EZeroDivide (Count not 0) or
// EInvalidOp (Count 0), the errors of the division itself.
long double RateOf(long double Count, long double Seconds);

// Rate rounded to a whole number (halves to even), its digits grouped by
// three with Separator; a minus sign is kept, a value that rounds to zero
// has none.
std::string FormatRate(long double Rate, const std::string& Separator);

// Name padded with blanks on the right to ResultNameWidth; never cut.
std::string PadName(const std::string& Name);

// The padded name, a tab and the formatted rate.
std::string ResultLine(const std::string& Name, long double Rate, const std::string& Separator);

// The first log line: the library version and whether MMX is used. Where
// the processor has MMX but the plain set is chosen, the line says so.
std::string BannerLine(bool MmxPresent, bool MmxSetActive);
inline constexpr const char* UnitsLine = "All numbers are in operations/second";

} // namespace tesrabench
