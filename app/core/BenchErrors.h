// The errors a test or a log command can end with. The window shows them in
// its standard error dialog; the terminal runner prints them.
#pragma once

#include <string>

#include "tesra/Tesra.h"

namespace tesrabench {

// The floating-point errors of the rate division.
class EMathError : public tesra::Exception {
public:
  using tesra::Exception::Exception;
};

// A non-zero count over zero seconds.
class EZeroDivide : public EMathError {
public:
  EZeroDivide() : EMathError("Floating point division by zero") {}
};

// Zero operations over zero seconds.
class EInvalidOp : public EMathError {
public:
  EInvalidOp() : EMathError("Invalid floating point operation") {}
};

// A results file that could not be written.
class EFCreateError : public tesra::Exception {
public:
  explicit EFCreateError(const std::string& FileName) : tesra::Exception("Cannot create file " + FileName) {}
};

} // namespace tesrabench
