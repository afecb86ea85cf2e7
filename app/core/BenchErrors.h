// The errors a test or a log command can end with. The window shows them in
// its standard error dialog; the terminal runner prints them.
#pragma once

#include <cstdint>
#include <string>

#include "tesra/Tesra.h"

namespace tesrabench {

// The floating-point errors of the rate division are the run-time library's.
using tesra::EInvalidOp;
using tesra::EMathError;
using tesra::EZeroDivide;

// A results file that could not be written, with the system's reason
// ("Cannot create file /x/y.txt: No such file or directory").
class EFCreateError : public tesra::Exception {
public:
  EFCreateError(const std::string& FileName, const std::string& Reason)
      : tesra::Exception("Cannot create file " + FileName + ": " + Reason) {}
};

// Test bitmaps larger than the machine's memory, refused before any is allocated.
class EOutOfMemory : public tesra::Exception {
public:
  EOutOfMemory(int Size, long double Bytes, std::uint64_t Limit)
      : tesra::Exception("Not enough memory for two bitmaps of " + std::to_string(Size) + " x " + std::to_string(Size) +
                         " pixels (" + Amount(Bytes) + "; the machine has " + Amount(static_cast<long double>(Limit)) +
                         ")") {}

private:
  // "12.5 GiB", "8.0 MiB".
  static std::string Amount(long double Bytes) {
    const bool gib = Bytes >= 1024.0L * 1024.0L * 1024.0L;
    const long double unit = gib ? 1024.0L * 1024.0L * 1024.0L : 1024.0L * 1024.0L;
    const long long tenths = static_cast<long long>(Bytes / unit * 10.0L + 0.5L);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + (gib ? " GiB" : " MiB");
  }
};

} // namespace tesrabench
