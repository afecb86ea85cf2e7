#include "controls/NumberFormat.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace controls {

namespace {

// ---------------------------------------------------------------------------
// Locale separators
// ---------------------------------------------------------------------------

// A separator has to be one ASCII character that cannot be mistaken for
// anything else in an expression: no blank (blanks end a number and are
// trimmed), no digit or letter, no operator.
bool UsableSeparator(const char* Text) {
  if (Text == nullptr || std::strlen(Text) != 1) return false;
  const auto c = static_cast<unsigned char>(Text[0]);
  if (c <= ' ' || c >= 127) return false;
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return false;
  return std::strchr("+-*/", c) == nullptr;
}

TNumberSeparators& CurrentSeparators() {
  static TNumberSeparators separators = ReadNumberSeparators("");
  return separators;
}

// The separators are the user's as the program starts, not whatever a later
// setlocale leaves behind.
[[maybe_unused]] const bool SeparatorsReadAtStartUp = (CurrentSeparators(), true);

// The C locale for the float reader, whatever the process's own is.
locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

bool IsDigit(char C) { return C >= '0' && C <= '9'; }
bool IsHexDigit(char C) { return IsDigit(C) || (C >= 'A' && C <= 'F') || (C >= 'a' && C <= 'f'); }
bool IsOperator(char C) { return C == '+' || C == '-' || C == '*' || C == '/'; }

[[noreturn]] void FailInteger(const std::string& Token) {
  throw EConvertError("'" + Token + "' is not a valid integer value");
}

[[noreturn]] void FailFloat(const std::string& Token) {
  throw EConvertError("'" + Token + "' is not a valid floating point value");
}

long double ConvertInteger(const std::string& Token) {
  std::size_t i = 0;
  const bool negative = !Token.empty() && Token[0] == '-';
  if (negative) i = 1;
  if (i == Token.size()) FailInteger(Token);
  // The magnitude stops growing once it is past every 32-bit value, so any
  // number of digits is read without overflow.
  constexpr std::uint64_t Beyond32Bits = 0x80000001u;
  std::uint64_t magnitude = 0;
  for (; i < Token.size(); ++i) {
    if (!IsDigit(Token[i])) FailInteger(Token);
    if (magnitude < Beyond32Bits) magnitude = magnitude * 10 + static_cast<std::uint64_t>(Token[i] - '0');
  }
  const std::uint64_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
  if (magnitude > limit) FailInteger(Token);
  return negative ? -static_cast<long double>(magnitude) : static_cast<long double>(magnitude);
}

long double ConvertHex(const std::string& Token) {
  if (Token.empty()) FailInteger(Token);
  std::uint32_t bits = 0;
  int significant = 0;
  for (const char c : Token) {
    if (!IsHexDigit(c)) FailInteger(Token);
    const int digit = IsDigit(c) ? c - '0' : (c & ~0x20) - 'A' + 10;
    if (significant == 0 && digit == 0) continue;
    // Eight significant digits fill the 32 bits.
    if (++significant > 8) FailInteger(Token);
    bits = (bits << 4) | static_cast<std::uint32_t>(digit);
  }
  // The 32 bits are a two's-complement number: FFFFFFFF is -1.
  return static_cast<long double>(static_cast<std::int32_t>(bits));
}

long double ConvertFloat(const std::string& Token, char DecimalSeparator) {
  std::size_t i = 0;
  const std::size_t n = Token.size();
  std::string number;
  if (i < n && Token[i] == '-') {
    number += '-';
    ++i;
  }
  std::string whole, fraction;
  bool separator = false;
  for (; i < n; ++i) {
    if (IsDigit(Token[i])) {
      (separator ? fraction : whole) += Token[i];
    } else if (Token[i] == DecimalSeparator && !separator) {
      separator = true;
    } else {
      break;
    }
  }
  // A separator alone reads as zero.
  if (whole.empty() && fraction.empty() && !separator) FailFloat(Token);
  std::string exponent;
  if (i < n && (Token[i] == 'E' || Token[i] == 'e')) {
    ++i;
    if (i < n && Token[i] == '-') {
      exponent += '-';
      ++i;
    }
    for (; i < n && IsDigit(Token[i]); ++i) exponent += Token[i];
    // An E without digits adds nothing.
    if (exponent.empty() || exponent == "-") exponent = "0";
  }
  if (i != n) FailFloat(Token);

  number += whole.empty() ? "0" : whole;
  if (!fraction.empty()) number += "." + fraction;
  if (!exponent.empty()) number += "e" + exponent;
  // The C library's reader rounds correctly to the 64-bit significand.
  const long double value = strtold_l(number.c_str(), nullptr, CLocale());
  if (!std::isfinite(value)) FailFloat(Token);
  return value;
}

long double Apply(long double Accumulator, char Operation, long double X) {
  long double result = 0;
  switch (Operation) {
  case '+': result = Accumulator + X; break;
  case '-': result = Accumulator - X; break;
  case '*': result = Accumulator * X; break;
  default:
    if (X == 0) {
      if (Accumulator == 0) throw EInvalidOp();
      throw EZeroDivide();
    }
    result = Accumulator / X;
    break;
  }
  if (!std::isfinite(result)) throw EOverflow();
  return result;
}

bool IsNumberStart(char C, TValueType ValueType) {
  if (C == '-' || IsDigit(C)) return true;
  // The literal period, whatever the locale's separator.
  if (ValueType == vtFloat) return C == '.';
  if (ValueType == vtHex) return C >= 'A' && C <= 'F';
  return false;
}

bool IsBlankOrControl(char C) { return static_cast<unsigned char>(C) <= ' '; }

// Drops the trailing zeros of a fixed-point number and then its separator
// when nothing follows it.
void DropTrailingZeros(std::string& Text, char DecimalSeparator) {
  while (!Text.empty() && Text.back() == '0') Text.pop_back();
  if (!Text.empty() && Text.back() == DecimalSeparator) Text.pop_back();
}

std::string HexText(std::uint64_t Bits) {
  if (Bits == 0) return "0";
  static const char Digits[] = "0123456789ABCDEF";
  std::string text;
  for (; Bits != 0; Bits >>= 4) text.insert(text.begin(), Digits[Bits & 15]);
  return text;
}

std::string_view TrimView(std::string_view Text) {
  while (!Text.empty() && IsBlankOrControl(Text.front())) Text.remove_prefix(1);
  while (!Text.empty() && IsBlankOrControl(Text.back())) Text.remove_suffix(1);
  return Text;
}

// ExtractNumber on a view: the reader walks one text without copying its
// remainder for every token.
std::string TakeNumber(std::string_view& Rest, TValueType ValueType, const TNumberSeparators& Separators) {
  const std::string_view text = TrimView(Rest);
  std::string token;
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '-' || IsDigit(c)) {
      token += c;
      continue;
    }
    bool accepted = false;
    switch (ValueType) {
    case vtInteger: accepted = c == Separators.Thousands; break;
    case vtFloat:
      if (c == Separators.Decimal) {
        token += c;
        accepted = true;
      } else if (c == 'E' && i + 1 < text.size() && (text[i + 1] == '-' || IsDigit(text[i + 1]))) {
        token += c;
        accepted = true;
      } else {
        accepted = c == Separators.Thousands;
      }
      break;
    case vtHex:
      if (c >= 'A' && c <= 'F') {
        token += c;
        accepted = true;
      }
      break;
    }
    if (!accepted) break;
  }
  Rest = TrimView(text.substr(i));
  return token;
}

} // namespace

// ---------------------------------------------------------------------------
// Locale separators
// ---------------------------------------------------------------------------

TNumberSeparators NumberSeparators() { return CurrentSeparators(); }

void SetNumberSeparators(TNumberSeparators Separators) { CurrentSeparators() = Separators; }

TNumberSeparators ReadNumberSeparators(const char* LocaleName) {
  TNumberSeparators separators;
  const locale_t locale = newlocale(LC_NUMERIC_MASK, LocaleName, static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return separators;
  const char* decimal = nl_langinfo_l(RADIXCHAR, locale);
  const char* thousands = nl_langinfo_l(THOUSEP, locale);
  if (UsableSeparator(decimal)) separators.Decimal = decimal[0];
  if (UsableSeparator(thousands)) separators.Thousands = thousands[0];
  freelocale(locale);
  // A locale whose thousands separator is unusable here (a no-break space)
  // may leave the default comma equal to its decimal comma; the period then
  // takes the thousands' place, so that every number stays readable.
  if (separators.Thousands == separators.Decimal) separators.Thousands = separators.Decimal == ',' ? '.' : ',';
  return separators;
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

std::string UpperCase(std::string Text) {
  for (char& c : Text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return Text;
}

std::string TrimText(const std::string& Text) { return std::string(TrimView(Text)); }

long double ClampValue(long double X, long double MinValue, long double MaxValue) {
  // Written as "unless Min < Max" so that a NaN bound also means no
  // clamping, instead of clamping to the other bound or to infinity.
  if (!(MinValue < MaxValue)) return X;
  if (X < MinValue) return MinValue;
  if (X > MaxValue) return MaxValue;
  return X;
}

std::string ExtractNumber(std::string& Rest, TValueType ValueType, const TNumberSeparators& Separators) {
  std::string_view rest = Rest;
  std::string token = TakeNumber(rest, ValueType, Separators);
  Rest = std::string(rest);
  return token;
}

long double ConvertNumber(const std::string& Token, TValueType ValueType, const TNumberSeparators& Separators) {
  switch (ValueType) {
  case vtInteger: return ConvertInteger(Token);
  case vtHex: return ConvertHex(Token);
  case vtFloat: break;
  }
  return ConvertFloat(Token, Separators.Decimal);
}

long double ParseText(const std::string& Text, const TNumberFormat& Format, const TConvertHandler& Convert) {
  const std::string upper = UpperCase(Text);
  std::string_view rest = upper;
  const std::string units = UpperCase(Format.Units);
  long double accumulator = 0;
  char operation = '+';
  bool numberSeen = false;
  for (;;) {
    const std::string token = TakeNumber(rest, Format.ValueType, Format.Separators);
    if (!token.empty()) {
      accumulator = Apply(accumulator, operation, ConvertNumber(token, Format.ValueType, Format.Separators));
      numberSeen = true;
    } else if (!numberSeen) {
      throw EConvertError(SNotANumber);
    }
    if (rest.empty()) break;
    if (Format.ParseMath && IsOperator(rest[0])) {
      operation = rest[0];
      rest = TrimView(rest.substr(1));
      if (!token.empty() && !rest.empty() && IsNumberStart(rest[0], Format.ValueType)) continue;
      throw EConvertError(SInvalidOperator);
    }
    if (Format.ParseUnits) {
      if (IsUnitStart(static_cast<unsigned char>(rest[0]))) break;
      throw EConvertError(SInvalidUnits);
    }
    if (rest == units) break;
    throw EConvertError(SInvalidValue);
  }
  if (!rest.empty() && rest != units) {
    if (!Convert || !Convert(accumulator, std::string(rest))) throw EConvertError(SInvalidUnits);
    // A value the handler made infinite or NaN could never be written back.
    if (!std::isfinite(accumulator)) throw EInvalidOp();
  }
  return accumulator;
}

TReadResult ReadValue(const std::string& Text, const TNumberFormat& Format, long double LastValue,
                      const TConvertHandler& Convert) {
  try {
    return {ParseText(Text, Format, Convert), false};
  } catch (const EConvertError&) {
  } catch (const EMathError&) {}
  long double fallback = ClampValue(LastValue, Format.MinValue, Format.MaxValue);
  if (Format.ValueType != vtFloat) fallback = std::trunc(fallback);
  return {fallback, true};
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

std::string FormatFixed(long double Value, int Decimals, char DecimalSeparator) {
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value < 0 ? "-INF" : "INF";
  // Eighteen significant digits are what the extended format carries
  // reliably; the rounding to the shown digits starts from them.
  constexpr int StringDigits = 18;
  // At most fifteen of them are shown.
  constexpr int ShownDigits = 15;
  const int decimals = std::clamp(Decimals, 0, 14);
  const long double magnitude = std::fabs(Value);

  std::string digits;
  int exponent = 0; // digits before the decimal point
  if (magnitude != 0) {
    // printf rounds the exact binary value to nearest, ties to even. The
    // point it writes follows the locale, so only digits and the exponent
    // are taken from it.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*Le", StringDigits - 1, magnitude);
    const char* p = buffer;
    for (; *p != '\0' && *p != 'e'; ++p)
      if (IsDigit(*p)) digits += *p;
    exponent = (*p == 'e' ? std::atoi(p + 1) : 0) + 1;

    const int kept = std::min(exponent + decimals, ShownDigits);
    if (kept < 0) {
      digits.clear();
    } else if (kept < StringDigits) {
      // Half up on the decimal digits: 0.125 shows as 0.13 with two decimals.
      const bool roundUp = digits[static_cast<std::size_t>(kept)] >= '5';
      digits.resize(static_cast<std::size_t>(kept));
      if (roundUp) {
        int j = kept - 1;
        for (; j >= 0 && digits[static_cast<std::size_t>(j)] == '9'; --j) digits[static_cast<std::size_t>(j)] = '0';
        if (j >= 0) {
          ++digits[static_cast<std::size_t>(j)];
        } else {
          digits.insert(digits.begin(), '1');
          ++exponent;
        }
      }
    }
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
  }

  std::string text;
  if (digits.empty()) {
    // Zero carries no sign: -0.004 with two decimals shows as 0.00.
    text = "0";
    if (decimals > 0) text += DecimalSeparator + std::string(static_cast<std::size_t>(decimals), '0');
    return text;
  }
  if (Value < 0) text += '-';
  if (exponent > ShownDigits) {
    text += digits[0];
    if (digits.size() > 1) text += DecimalSeparator + digits.substr(1);
    text += 'E';
    text += std::to_string(exponent - 1);
    return text;
  }
  const auto digitAt = [&](int Index) {
    return Index >= 0 && Index < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(Index)] : '0';
  };
  if (exponent <= 0) {
    text += '0';
  } else {
    for (int i = 0; i < exponent; ++i) text += digitAt(i);
  }
  if (decimals > 0) {
    text += DecimalSeparator;
    for (int i = 0; i < decimals; ++i) text += digitAt(exponent + i);
  }
  return text;
}

TWrittenValue WriteValue(long double V, const TNumberFormat& Format) {
  if (!std::isfinite(V)) throw EInvalidOp();
  const long double clamped = ClampValue(V, Format.MinValue, Format.MaxValue);
  TWrittenValue written;
  if (Format.ValueType == vtFloat) {
    const int precision = std::clamp(Format.Precision, MinPrecision, MaxPrecision);
    const char separator = Format.Separators.Decimal;
    written.Text = FormatFixed(clamped, precision < 0 ? -precision : precision, separator);
    if (precision < 0 && written.Text.find(separator) != std::string::npos &&
        written.Text.find_first_of("Ee") == std::string::npos)
      DropTrailingZeros(written.Text, separator);
    // What the edit remembers is what it shows.
    try {
      written.LastValue = ConvertNumber(written.Text, vtFloat, Format.Separators);
    } catch (const EConvertError&) {
      throw EInvalidOp();
    }
  } else {
    // The default rounding mode: to nearest, ties to even.
    const long double rounded = std::nearbyint(clamped);
    constexpr long double TwoTo63 = 9223372036854775808.0L;
    if (!(rounded >= -TwoTo63 && rounded < TwoTo63)) throw EInvalidOp();
    const auto n = static_cast<std::int64_t>(rounded);
    written.LastValue = static_cast<long double>(n);
    // A negative hex value shows the 16 digits of its two's complement.
    written.Text = Format.ValueType == vtInteger ? std::to_string(n) : HexText(static_cast<std::uint64_t>(n));
  }
  if (!Format.Units.empty()) {
    if (Format.SpaceBeforeUnits) written.Text += ' ';
    written.Text += Format.Units;
  }
  return written;
}

// ---------------------------------------------------------------------------
// Typed characters
// ---------------------------------------------------------------------------

bool IsUnitStart(unsigned char C) {
  return C == '"' || C == '#' || C == '$' || C == '%' || C == '\'' || (C >= 'A' && C <= 'Z') ||
         (C >= 'a' && C <= 'z') || C >= 128;
}

bool CharAllowed(unsigned char Key, const std::string& Text, const TNumberFormat& Format) {
  // Backspace, Enter, Escape and the clipboard shortcuts.
  if (Key < ' ') return true;
  if (Key >= '0' && Key <= '9') return true;
  const std::string text = UpperCase(Text);
  const bool hasE = text.find('E') != std::string::npos;
  if (Format.ValueType == vtFloat) {
    if (Key == static_cast<unsigned char>(Format.Separators.Decimal) &&
        text.find(Format.Separators.Decimal) == std::string::npos)
      return true;
    if (!hasE && (Key == 'E' || Key == 'e')) return true;
  }
  if (Format.ValueType == vtHex && ((Key >= 'A' && Key <= 'F') || (Key >= 'a' && Key <= 'f'))) return true;
  if (Format.ParseMath && (Key == ' ' || Key == '*' || Key == '+' || Key == '-' || Key == '/')) return true;
  if (Format.ParseUnits && IsUnitStart(Key)) return true;
  if (Key == '-' && (text.find('-') == std::string::npos || (Format.ValueType == vtFloat && hasE))) return true;
  return false;
}

} // namespace controls
