// What the library takes from the class library it was written against:
// the exceptions, the root object, persistent objects that copy themselves
// into one another, byte streams, the filer of the streaming system and the
// font stand-in a bitmap owns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace tesra {

// ---------------------------------------------------------------------------
// Exceptions
// ---------------------------------------------------------------------------

// The general exception class (storage failures and the like).
class Exception : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// An internal consistency check that failed ("Unpaired TThreadPersistent.EndUpdate").
class EAssertionFailed : public Exception {
public:
  using Exception::Exception;
};

// A conversion between two classes that do not know each other.
class EConvertError : public Exception {
public:
  using Exception::Exception;
};

// A stream that could not be read or written as asked.
class EReadError : public Exception {
public:
  using Exception::Exception;
};
class EWriteError : public Exception {
public:
  using Exception::Exception;
};

// The floating-point errors of the run-time library, with its texts: the
// benchmark's rate division and the number edit's arithmetic raise them.
class EMathError : public Exception {
public:
  using Exception::Exception;
};

class EZeroDivide : public EMathError {
public:
  EZeroDivide() : EMathError("Floating point division by zero") {}
};

class EInvalidOp : public EMathError {
public:
  EInvalidOp() : EMathError("Invalid floating point operation") {}
};

class EOverflow : public EMathError {
public:
  EOverflow() : EMathError("Floating point overflow") {}
};

class TObject {
public:
  virtual ~TObject() = default;
  virtual const char* ClassName() const { return "TObject"; }
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TPersistent;

// A byte stream: the payload of the "Data" property is read from and written to one.
class TStream : public TObject {
public:
  // Reads up to Count bytes; returns how many were read.
  virtual std::size_t Read(void* Buffer, std::size_t Count) = 0;
  // Writes up to Count bytes; returns how many were written.
  virtual std::size_t Write(const void* Buffer, std::size_t Count) = 0;
  // Bytes left to read from the current position, or -1 when the stream cannot tell.
  virtual std::int64_t Remaining() const { return -1; }

  // Exactly Count bytes, or EReadError "Stream read error".
  void ReadBuffer(void* Buffer, std::size_t Count);
  // Exactly Count bytes, or EWriteError "Stream write error".
  void WriteBuffer(const void* Buffer, std::size_t Count);
  const char* ClassName() const override { return "TStream"; }
};

// A stream over a growable block of memory.
class TMemoryStream : public TStream {
public:
  std::vector<std::uint8_t> Data;
  std::size_t Position = 0;

  std::size_t Read(void* Buffer, std::size_t Count) override;
  std::size_t Write(const void* Buffer, std::size_t Count) override;
  std::int64_t Remaining() const override;
  const char* ClassName() const override { return "TMemoryStream"; }
};

// The streaming system's side of DefineProperties: it is handed each binary
// property with its reader, its writer and whether it has data to store.
class TFiler {
public:
  virtual ~TFiler() = default;
  // The inherited form's instance of the component being streamed, or null.
  TPersistent* Ancestor = nullptr;
  virtual void DefineBinaryProperty(const std::string& Name, std::function<void(TStream&)> ReadData,
                                    std::function<void(TStream&)> WriteData, bool HasData) = 0;
};

class TPersistent : public TObject {
public:
  // Makes this object a copy of Source; the base asks Source to do it
  // (AssignTo), which fails with EConvertError when neither knows the other.
  virtual void Assign(TPersistent* Source);
  const char* ClassName() const override { return "TPersistent"; }

protected:
  // Makes Dest a copy of this object; the base raises
  // "Cannot assign a <this class> to a <Dest class>".
  virtual void AssignTo(TPersistent* Dest);
  virtual void DefineProperties(TFiler& Filer);
  friend class TPersistentAccess;
};

// Lets the platform's image classes call the protected AssignTo and
// DefineProperties of another persistent object, as the class library's
// own classes may.
class TPersistentAccess {
public:
  static void AssignTo(TPersistent& Source, TPersistent* Dest) { Source.AssignTo(Dest); }
  static void DefineProperties(TPersistent& Object, TFiler& Filer) { Object.DefineProperties(Filer); }
};

// A platform font object: this library never draws text, so it keeps only
// what the bitmap relies on (its change event and its owner lock).
class TFont : public TPersistent {
public:
  TNotifyEvent OnChange;
  std::recursive_mutex* OwnerLock = nullptr;
  void Changed() {
    if (OnChange) OnChange(this);
  }
  const char* ClassName() const override { return "TFont"; }
};

} // namespace tesra
