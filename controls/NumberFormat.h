// The number edit's window-free half: reading a text as a small left-to-right
// expression with an optional unit, writing a value back in one of three
// notations, and the filter of typed characters. Everything here is a pure
// function of the text, the settings and the two locale separators, so the
// edit control and the fuzz target share it without a window system.
//
// Texts are byte strings. The edit control hands them over as UTF-8, so every
// character beyond ASCII arrives as bytes 128..255, which the unit rules
// accept as unit text, and the single-byte case mapping touches ASCII only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tesra/Tesra.h"

namespace controls {

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------

enum TValueType : std::uint8_t { vtInteger, vtFloat, vtHex };

// Digits after the decimal separator for vtFloat, -14..14; a negative value
// means "at most that many, trailing zeros dropped".
using TPrecision = std::int8_t;
inline constexpr int MinPrecision = -14;
inline constexpr int MaxPrecision = 14;

// The decimal and the thousands separator the parser, the formatter and the
// filter use. Both are single ASCII punctuation characters and differ.
struct TNumberSeparators {
  char Decimal = '.';
  char Thousands = ',';
  friend bool operator==(const TNumberSeparators&, const TNumberSeparators&) = default;
};

// The settings of one edit that reading and writing depend on.
struct TNumberFormat {
  TValueType ValueType = vtInteger;
  int Precision = -2;
  std::string Units;
  bool SpaceBeforeUnits = true;
  bool ParseMath = true;
  bool ParseUnits = true;
  long double MinValue = 0;
  long double MaxValue = 0;
  TNumberSeparators Separators;
};

// Converts a value read with a unit text other than the edit's own. AUnits is
// upper-cased; the handler may replace AValue and accepts by returning true.
using TConvertHandler = std::function<bool(long double& AValue, const std::string& AUnits)>;

// ---------------------------------------------------------------------------
// Errors. The texts travel with a failure inside the edit and are never
// shown: reading a value turns every one of them into the fallback.
// ---------------------------------------------------------------------------

// The run-time library's errors that reading and writing numbers raise.
using tesra::EConvertError;
using tesra::EInvalidOp;
using tesra::EMathError;
using tesra::EOverflow;
using tesra::EZeroDivide;

inline constexpr const char* SNotANumber = "Not a number";
inline constexpr const char* SInvalidOperator = "Invalid operator or parameter";
inline constexpr const char* SInvalidUnits = "Invalid units";
inline constexpr const char* SInvalidValue = "Invalid value";

// ---------------------------------------------------------------------------
// Locale separators
// ---------------------------------------------------------------------------

// The process-wide separators, read from the user's numeric locale the first
// time they are asked for (before any edit exists) and kept from then on.
TNumberSeparators NumberSeparators();
// Replaces the process-wide separators; for tests that run one locale after
// another. An edit takes them when it is created.
void SetNumberSeparators(TNumberSeparators Separators);
// The separators of the named locale ("" for the user's own); a period and a
// comma where the locale has none or none that fits one ASCII character.
TNumberSeparators ReadNumberSeparators(const char* LocaleName);

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

// The single-byte upper case the parser and the filter compare in.
std::string UpperCase(std::string Text);
// Removes every character up to and including the blank from both ends.
std::string TrimText(const std::string& Text);

// X held to MinValue..MaxValue; unchanged unless MinValue < MaxValue.
long double ClampValue(long double X, long double MinValue, long double MaxValue);

// Takes the leading number of Rest (trimmed first) by the characters the
// value type accepts and leaves the trimmed remainder in Rest.
std::string ExtractNumber(std::string& Rest, TValueType ValueType, const TNumberSeparators& Separators);
// The number a token stands for; EConvertError when it is malformed or out of
// the type's range.
long double ConvertNumber(const std::string& Token, TValueType ValueType, const TNumberSeparators& Separators);

// Reads Text as an expression evaluated strictly from left to right with an
// optional unit; throws EConvertError or EMathError. Convert may be empty.
long double ParseText(const std::string& Text, const TNumberFormat& Format, const TConvertHandler& Convert);

struct TReadResult {
  long double Value;
  bool Failed; // the text was unreadable and Value is the fallback
};
// The value of Text, or the fallback built from LastValue when it cannot be
// read. Never throws for a failure of the text.
TReadResult ReadValue(const std::string& Text, const TNumberFormat& Format, long double LastValue,
                      const TConvertHandler& Convert);

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

// The magnitude and sign of Value in fixed notation with Decimals (0..14)
// digits after DecimalSeparator and at most 15 significant digits, or in
// the scientific form when the whole part needs more than 15 digits.
std::string FormatFixed(long double Value, int Decimals, char DecimalSeparator);

struct TWrittenValue {
  std::string Text;      // the number with its unit, as the edit shows it
  long double LastValue; // the value the shown number stands for
};
// Clamps, rounds and formats V as writing it to an edit does. Throws
// EInvalidOp when V is not finite or, for vtInteger and vtHex, when its
// rounded magnitude does not fit a signed 64-bit integer.
TWrittenValue WriteValue(long double V, const TNumberFormat& Format);

// ---------------------------------------------------------------------------
// Typed characters
// ---------------------------------------------------------------------------

// True for a byte that may start unit text: the double quote, '#', '$', '%',
// the apostrophe, letters, and every byte from 128 up.
bool IsUnitStart(unsigned char C);
// Whether the typed byte Key may be added to Text. Looks at the whole text,
// not at the caret; control characters below 32 always pass.
bool CharAllowed(unsigned char Key, const std::string& Text, const TNumberFormat& Format);

} // namespace controls
